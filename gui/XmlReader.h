// The reader of the XML window templates: a file becomes a tree of XmlElement objects (over
// expat). Names, attribute values and text stay the UTF-8 bytes the parser delivers.
#pragma once

#include <map>
#include <vector>

#include "common/StdString.h"

struct XML_ParserStruct;

class XmlElement {
 public:
  using AttributeMap = std::map<CStdString, CStdString, LessNoCase>;

  XmlElement() = default;
  explicit XmlElement(const CStdString& name) : name_(name) {}

  const CStdString& GetName() const { return name_; }
  const CStdString& GetText() const { return text_; }
  XmlElement* GetParent() const { return parent_; }
  const std::vector<XmlElement*>& Children() const { return children_; }
  const AttributeMap& Attributes() const { return attributes_; }
  // Null when the element has no attribute of that name (without regard to case).
  const CStdString* FindAttribute(const CStdString& name) const;

  // Copies the child pointers into the list; returns their number.
  int GetChildren(std::vector<XmlElement*>& list) const;
  // Copies the attributes into the map (nothing when it is this element's own); returns their
  // number.
  int GetAttributes(AttributeMap& map) const;
  // The entry of that name (without regard to case) becomes the value; added when absent.
  void SetAttribute(const CStdString& name, const CStdString& value);
  void AppendText(const CStdString& text) { text_ += text; }
  void AddChild(XmlElement* child);
  // Takes over the other's name, text, parent, attributes and child pointers; the children are
  // shared, not copied.
  void CopyFrom(const XmlElement& other);

 private:
  CStdString name_;
  AttributeMap attributes_;
  CStdString text_;
  XmlElement* parent_ = nullptr;
  std::vector<XmlElement*> children_;
};

// Reads one file; owns the parser and the element tree, which lives until Close.
class XmlReader {
 public:
  explicit XmlReader(const CStdString& fileName);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Prepares a new parser for the file; false when none can be made.
  bool Open(const CStdString& fileName);
  // The root element; null when the reader is not ok, the file cannot be opened or the file is
  // not well-formed XML (logged with the file, line and column: a truncated tree is no
  // template).
  XmlElement* Parse();
  // Deletes the element tree and frees the parser.
  void Close();

 private:
  static void StartElement(void* user, const char* name, const char** attributes);
  static void EndElement(void* user, const char* name);
  static void CharacterData(void* user, const char* text, int length);
  void deleteTree();

  CStdString fileName_;
  XML_ParserStruct* parser_ = nullptr;
  XmlElement* root_ = nullptr;
  XmlElement* current_ = nullptr;
  bool ok_ = false;
};
