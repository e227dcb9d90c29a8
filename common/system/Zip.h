// Listing and extracting zip archives (minizip). Entries are written under a destination
// directory with their stored dates as file times; an entry whose name would lead outside the
// destination (a "..", a drive or a root) or whose name is too long is skipped and not listed.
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
// when it is empty) for kZipExtract and kZipExtractAndList; with extraction only the entries
// written are listed. True when the archive could be opened and every entry was listed or
// written; a failed entry is logged and the others still go.
bool ZipListContents(const CStdString& zipPath, int mode, const CStdString& destinationDirectory,
                     std::vector<CStdString>* list);
// Extracts into the destination's directory part.
bool ZipExtractFiles(const CStdString& zipPath, const PathObject& destination);
bool ZipListFiles(const CStdString& zipPath, std::vector<CStdString>& list);
bool ZipExtractAndListFiles(const CStdString& zipPath, const PathObject& destination,
                            std::vector<CStdString>& list);

// Writes the archive's current entry to target, making its folders, with the entry's date as
// its times, through a free name beside it, so that it is all there or not there at all. False,
// with its line, when the entry cannot be read or the target cannot be written (nothing of it
// is left then, and an older file of the target's name stays as it was).
bool zip_extract_file(unzFile archive, const tm_unz& date, const CStdString& target, char* buffer);
