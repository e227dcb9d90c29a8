// Copies, merges, deletes and creates files and directories, recording what it puts in place in
// the uninstall log. Every copying and deleting worker also runs as a counting pass when the
// action is built, so that the action's weight is the number of files it will touch.
#pragma once

#include <memory>
#include <vector>

#include "Action.h"
#include "common/PathObject.h"

class FileAction : public Action {
 public:
  // Operation codes, in the order of their words.
  enum Operation {
    kNoOperation = -1,
    kCopy,
    kCopyRecursive,
    kDelete,
    kDeleteDir,
    kDeleteWithWildCard,
    kCreateDir,
    kMultiCopy,
    kMerge,
    kCopyOrMerge,
    kDelayedCopy
  };

  // operation, source, destination, "TRUE" (copy packed files as they are), "NotLogIt",
  // "FALSE" (overwrite without comparing versions and times).
  explicit FileAction(std::vector<CStdString> parameters);

  bool Perform() override;
  bool wasRefused() const override { return refused_; }
  bool equals(const Action& other) const override;

  static std::unique_ptr<Action> Make(std::vector<CStdString> parameters);
  // The path the action puts its file at.
  const CStdString& getDestination() const { return destination_; }

  bool createPath(const CStdString& path);
  // counting: only add 1 to the weight per file that would be copied or removed.
  bool simpleCopy(const CStdString& source, const CStdString& destination, bool counting);
  bool copySomeOrAllFilesFile(const CStdString& pattern, const CStdString& destination,
                              bool counting);
  bool recursivelyCopyAllFiles(const CStdString& pattern, const CStdString& destination,
                               bool counting);
  bool recursivelyCopySomeFiles(const CStdString& source, const CStdString& destination,
                                bool counting);
  bool multiCopy(bool counting);
  bool deleteFile();
  bool deleteDirectory();
  bool deleteFilesWithWildCard(bool counting);
  bool deleteFilesMatchingWildCard(const PathObject& path);
  bool mergeFiles();
  bool copyOrMergeFiles();
  bool delayedCopy();

 private:
  bool refused_ = false;
  // The copy of an expanded or plain source that waits beside the destination for the reboot.
  bool delayedCopyOf(const PathObject& from, PathObject to);
  // The worker of the operation; counting walks without touching anything.
  bool run(bool counting);
  void recordFile(const PathObject& path);

  CStdString source_;
  CStdString destination_;
  CStdString pathToCreate_;
  CStdString sourceName_;
  int operation_ = kNoOperation;
  bool noExpand_ = false;
  bool compare_ = true;
};
