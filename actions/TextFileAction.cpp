/*
 * Changes a text file in one of three ways: it adds text at the end, drops matching lines or
 * replaces text within lines. The constructor decodes the parameters, the fourth of which is
 * either the replacement or the switch for line breaks. Perform sends appending to appendFile and
 * the two other operations to deleteFromFile, where they share one pass that copies the file and
 * swaps the copy in. Both paths detect the encoding of an existing file first and open it with
 * that.
 */
#include "TextFileAction.h"

#include <utility>

#include <windows.h>

#include "common/DebugLog.h"
#include "common/FileOp.h"
#include "common/PathObject.h"
#include "common/TextFile.h"

CStdString WithLineBreaks(const CStdString& text) {
  CStdString converted = text;
  converted.Replace("\\n", "\n");
  return converted;
}

TextFileAction::TextFileAction(std::vector<CStdString> parameters) {
  parameters = FitParameters(std::move(parameters), 4);
  // The loop uses the operation code as index, so the words must keep the order of the enum:
  // "REPLACE" is at 2, the value of kReplace. An unknown word leaves kNoOperation, and Perform
  // returns false.
  const char* const words[] = {"APPEND", "DELETE", "REPLACE"};
  for (int code = kAppend; code <= kReplace; ++code)
    if (parameters[0].CompareNoCase(words[code]) == 0) operation_ = code;
  file_ = parameters[1];
  text_ = parameters[2];
  if (operation_ == kReplace)
    replacement_ = parameters[3];
  else
    newLines_ = parameters[3].CompareNoCase("FALSE") != 0;
  const PathObject path(file_);
  fileName_ = path.GetFileName();
  directory_ = path.GetDirectory();
  weight_ = 1;
}

std::unique_ptr<Action> TextFileAction::Make(std::vector<CStdString> parameters) {
  return std::make_unique<TextFileAction>(std::move(parameters));
}

bool TextFileAction::Perform() {
  switch (operation_) {
    case kAppend:
      return appendFile();
    case kDelete:
    case kReplace:
      return deleteFromFile();
    default:
      return false;
  }
}

bool TextFileAction::equals(const Action& other) const {
  // The replacement is compared with its case, unlike file and text, since replacements that
  // differ only in case write different contents.
  const auto* same = dynamic_cast<const TextFileAction*>(&other);
  return same && same->file_.CompareNoCase(file_.c_str()) == 0 &&
         same->text_.CompareNoCase(text_.c_str()) == 0 && same->replacement_ == replacement_ &&
         same->operation_ == operation_;
}

bool TextFileAction::appendFile() {
  const PathObject path(file_);
  // A bare file name has no folder to check or create.
  if (path.HasDirectory() && !FileOp::DirExists(path, true)) {
    GetDebugLog() << "TextFileAction::appendFile: path " << directory_ << "could not be created."
                  << std::endl;
    return false;
  }
  // A file that does not exist yet has no content to detect an encoding from, so it starts as
  // ANSI.
  const int encoding = FileOp::Exists(path) ? DetectTextEncoding(file_) : TextFile::kAnsi;
  TextFile file;
  if (!file.Open(file_, TextFile::kAppend, encoding)) {
    GetDebugLog() << "TextFileAction::appendFile: could not open file " << fileName_ << "."
                  << std::endl;
    return false;
  }
  // The break goes in front: "b" appended to a file holding "a" gives "a", a line feed and "b",
  // with no break at the end. Without newLines_ even backslash-n pairs are written as they stand.
  const CStdString written = newLines_ ? "\n" + WithLineBreaks(text_) : text_;
  const bool wrote = file.WriteString(written);
  // Close stands first so that it runs after a failed write too, and its own failure counts as a
  // failed append.
  if (!file.Close() || !wrote) {
    GetDebugLog() << "TextFileAction::appendToFile: could not append text to the file " << fileName_
                  << "." << std::endl;
    return false;
  }
  return true;
}

bool TextFileAction::deleteFromFile() {
  const PathObject path(file_);
  if (!FileOp::Exists(path)) {
    GetDebugLog() << "TextFileAction::deleteFromFile: could not open file " << fileName_ << "."
                  << std::endl;
    return false;
  }
  // The new text goes to a file of a name no file had before, beside the file, and replaces
  // the file only when all of it was written: a failed rewrite leaves the file as it was and
  // no neighbour is ever written over.
  const PathObject working = get_temp_name(path);
  // From here on, each failing exit removes the working file.
  if (!working.HasFileName()) return false;
  const CStdString workingPath = working.GetFullPath();
  const int encoding = DetectTextEncoding(file_);
  TextFile reader;
  if (!reader.Open(file_, TextFile::kRead, encoding)) {
    FileOp::Remove(working, 0);
    return false;
  }
  TextFile writer;
  bool written = writer.Open(workingPath, TextFile::kWrite, encoding);
  // Only the new text turns its backslash-n pairs into line breaks; the file's own lines are
  // written back as they were.
  const CStdString replacement = WithLineBreaks(replacement_);
  for (CStdString line; written && reader.ReadString(line);) {
    // Only a whole line that equals the text, ignoring case, is dropped: "abc" drops "ABC" but
    // keeps "abcd".
    if (operation_ == kDelete && line.CompareNoCase(text_.c_str()) == 0) continue;
    if (operation_ == kReplace) line.Replace(text_.c_str(), replacement.c_str());
    written = writer.WriteString(line + "\n");
  }
  // The file must be closed before the move below can replace it.
  reader.Close();
  // The file keeps its attributes (hidden, system ...), as a rewrite in place would.
  const DWORD attributes = GetFileAttributesA(file_.c_str());
  // Close runs in any case, but the move only after every line was written and the close
  // succeeded.
  written = writer.Close() && written &&
            MoveFileExA(workingPath.c_str(), file_.c_str(), MOVEFILE_REPLACE_EXISTING);
  // The attributes were read before the move, because afterwards the path leads to the new file
  // with attributes of its own.
  if (written && attributes != INVALID_FILE_ATTRIBUTES)
    SetFileAttributesA(file_.c_str(), attributes);
  if (!written) {
    GetDebugLog() << "TextFileAction::deleteFromFile: could not write file " << fileName_ << "."
                  << std::endl;
    FileOp::Remove(working, 0);
  }
  return written;
}
