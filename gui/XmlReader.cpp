/*
 * Reads a file block by block through expat and builds a tree of elements from the parser's
 * callbacks. Opening creates the parser and registers the static callbacks, which find their
 * reader again through the user data pointer. They share the element still open: a start tag hangs
 * a new element under it and steps down, text is appended to it, and an end tag steps back up to
 * its parent. The reader keeps the tree, so a returned root is valid only until the reader is
 * closed, reopened or destroyed.
 */
#include "XmlReader.h"

#include <expat.h>

#include "common/DebugLog.h"

#include <wincrt.h>

namespace {

constexpr int kBlockSize = 1024;

}  // namespace

const CStdString* XmlElement::FindAttribute(const CStdString& name) const {
  auto found = attributes_.find(name);
  return found == attributes_.end() ? nullptr : &found->second;
}

int XmlElement::GetChildren(std::vector<XmlElement*>& list) const {
  list = children_;
  return static_cast<int>(list.size());
}

int XmlElement::GetAttributes(AttributeMap& map) const {
  if (&map != &attributes_) map = attributes_;
  return static_cast<int>(attributes_.size());
}

void XmlElement::SetAttribute(const CStdString& name, const CStdString& value) {
  attributes_[name] = value;
}

void XmlElement::AddChild(XmlElement* child) {
  child->parent_ = this;
  children_.push_back(child);
}

// The shared children keep their old parent pointer, and the copy is not entered in its parent's
// child list, so deleting the tree does not reach the copy.
void XmlElement::CopyFrom(const XmlElement& other) {
  attributes_.clear();
  children_.clear();
  text_.clear();
  name_ = other.name_;
  AppendText(other.text_);
  parent_ = other.parent_;
  for (const auto& [name, value] : other.attributes_) SetAttribute(name, value);
  children_.insert(children_.end(), other.children_.begin(), other.children_.end());
}

XmlReader::XmlReader(const CStdString& fileName) {
  Open(fileName);
}

XmlReader::~XmlReader() {
  Close();
}

bool XmlReader::Open(const CStdString& fileName) {
  // The root must be null again before new callbacks run, or StartElement would hang the new
  // file's root under the old one.
  deleteTree();
  ok_ = true;
  fileName_ = fileName;
  if (parser_) XML_ParserFree(parser_);
  parser_ = XML_ParserCreate(nullptr);
  if (!parser_) {
    ok_ = false;
    return false;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, StartElement, EndElement);
  XML_SetCharacterDataHandler(parser_, CharacterData);
  return true;
}

XmlElement* XmlReader::Parse() {
  if (!ok_) return nullptr;
  FILE* file = fopen(fileName_.c_str(), "r");
  if (!file) return nullptr;

  bool failed = false;
  for (;;) {
    void* buffer = XML_GetBuffer(parser_, kBlockSize);
    if (!buffer) {
      failed = true;
      break;
    }
    const size_t read = fread(buffer, 1, kBlockSize, file);
    // The empty read is passed on as the final block, which lets expat report elements left
    // unclosed. Reads of 1024, 1024, 452 and 0 bytes make four calls, the last one final.
    if (XML_ParseBuffer(parser_, static_cast<int>(read), read == 0) == XML_STATUS_ERROR) {
      failed = true;
      break;
    }
    if (read == 0) break;
  }
  fclose(file);

  if (failed) {
    GetDebugLog() << "XmlReader::Parse: " << fileName_ << "(" << XML_GetCurrentLineNumber(parser_)
                  << ", " << XML_GetCurrentColumnNumber(parser_) + 1  // expat counts columns from 0
                  << "): " << XML_ErrorString(XML_GetErrorCode(parser_)) << std::endl;
    return nullptr;
  }
  return root_;
}

void XmlReader::Close() {
  deleteTree();
  if (parser_) XML_ParserFree(parser_);
  parser_ = nullptr;
}

void XmlReader::deleteTree() {
  // Depth first without recursion: a deep file must not exhaust the stack.
  std::vector<XmlElement*> pending;
  if (root_) pending.push_back(root_);
  while (!pending.empty()) {
    XmlElement* element = pending.back();
    pending.pop_back();
    // The children are queued before the delete, because their list goes with the element.
    pending.insert(pending.end(), element->Children().begin(), element->Children().end());
    delete element;
  }
  root_ = nullptr;
  current_ = nullptr;
}

void XmlReader::StartElement(void* user, const char* name, const char** attributes) {
  auto* reader = static_cast<XmlReader*>(user);
  auto* element = new XmlElement(name);
  // Expat delivers names and values alternately, ended by a null. Names that differ only in case
  // share one entry, and the later value stays.
  for (int i = 0; attributes[i] && attributes[i + 1]; i += 2)
    element->SetAttribute(attributes[i], attributes[i + 1]);
  if (reader->current_)
    reader->current_->AddChild(element);
  else if (!reader->root_)
    reader->root_ = element;
  else {
    // Only one root exists in well-formed XML; keep the tree owned all the same.
    reader->root_->AddChild(element);
  }
  reader->current_ = element;
}

void XmlReader::EndElement(void* user, const char* /*name*/) {
  auto* reader = static_cast<XmlReader*>(user);
  // The root has no parent, so its end tag leaves no open element, and CharacterData ignores what
  // follows.
  if (reader->current_) reader->current_ = reader->current_->GetParent();
}

void XmlReader::CharacterData(void* user, const char* text, int length) {
  auto* reader = static_cast<XmlReader*>(user);
  if (!reader->current_) return;
  CStdString piece(text, static_cast<size_t>(length));
  piece.Trim();
  if (!piece.empty()) reader->current_->AppendText(piece);
}
