// Listing and extracting zip archives (minizip). Entries are written under a destination
// directory with their stored dates as file times; an entry whose name would lead outside the
// destination (a "..", a drive or a root) is skipped and not listed.
#pragma once

#include <minizip/unzip.h>

#include <vector>

#include "common/PathObject.h"

// Modes of ZipListContents
constexpr int kZipList = 1;
constexpr int kZipExtract = 2;
constexpr int kZipExtractAndList = 3;

// Lists the entry names (with "\" between levels) into list, when given, for kZipList and
// kZipExtractAndList, and extracts every entry under destinationDirectory (the entry name alone
// when it is empty) for kZipExtract and kZipExtractAndList. True when the archive could be
// opened.
bool ZipListContents(const CStdString& zipPath, int mode, const CStdString& destinationDirectory,
                     std::vector<CStdString>* list);
// Extracts into the destination's directory part.
bool ZipExtractFiles(const CStdString& zipPath, const PathObject& destination);
bool ZipListFiles(const CStdString& zipPath, std::vector<CStdString>& list);
bool ZipExtractAndListFiles(const CStdString& zipPath, const PathObject& destination,
                            std::vector<CStdString>& list);

// Writes the archive's current entry to target, making its folders, with the entry's date as
// its times. False when the entry cannot be opened or read; a target that cannot be opened is
// skipped.
bool zip_extract_file(unzFile archive, const tm_unz& date, const CStdString& target, char* buffer);
