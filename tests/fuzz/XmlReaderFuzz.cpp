// Window template files: the XML reader's tree, walked whole, and a second parse of the same
// reader giving the same tree.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzMachine.h"
#include "gui/XmlReader.h"

namespace {

const char kInput[] = "C:\\Fuzz\\input.xml";

// The tree as one text: names, attributes and texts in document order, without recursion.
std::string Describe(const XmlElement* root) {
  std::string text;
  std::vector<const XmlElement*> pending{root};
  while (!pending.empty()) {
    const XmlElement* element = pending.back();
    pending.pop_back();
    text += "<" + element->GetName();
    for (const auto& [name, value] : element->Attributes()) text += " " + name + "=" + value;
    text += ">" + element->GetText();
    for (auto child = element->Children().rbegin(); child != element->Children().rend(); ++child) {
      if ((*child)->GetParent() != element) abort();
      pending.push_back(*child);
    }
  }
  return text;
}

}  // namespace

void fuzz::PrepareTarget() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CStdString path = fuzz::WriteInput(kInput, data, size);
  XmlReader reader(path);
  const XmlElement* root = reader.Parse();
  if (!root) return 0;
  const std::string first = Describe(root);
  XmlElement copy;
  copy.CopyFrom(*root);
  if (copy.Children() != root->Children()) abort();
  reader.Open(path);
  const XmlElement* again = reader.Parse();
  if (!again || Describe(again) != first) abort();
  return 0;
}
