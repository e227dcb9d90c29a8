/*
 * Reads component sections, filters their entries by tag prefix and resolves $NAME$ references
 * through the file's defines. Initialize builds the defines; the file owns them and its sections
 * hold plain pointers, which shareDefines renews after a change. getExtReq parses a condition
 * section once and keeps the result, and GetActions takes its labels from that same object. Labels
 * therefore count only if IsExtReqSatisfied has run on that object before GetActions is called.
 */
#include "CifFile.h"

#include <algorithm>

#include "common/DebugLog.h"
#include "common/NlsFile.h"
#include "common/OSInfo.h"
#include "common/StringTokenizer.h"

namespace {

// A tag outside this list is treated as a label. An OS tag missing here would form a second group,
// so "[NEW,XP]" would need both tags to match instead of either one.
const char* const kOsTags[] = {"95",       "98",     "ME",      "NT",    "2K",    "XP",
                               "XPSP2",    "2K3SP1", "X64",     "9X",    "NT_XP", "NT_VISTA",
                               "2K_VISTA", "VISTA",  "VISTA64", "XPX64", "2K3X64"};

bool IsOsTag(const CStdString& tag) {
  for (const char* name : kOsTags)
    if (tag.CompareNoCase(name) == 0) return true;
  return false;
}

// "TRUE" and the running Windows' OS tags.
std::vector<CStdString> AcceptedTags() {
  // "TRUE" is not an OS tag, so it belongs to the label group and satisfies that group wherever it
  // appears.
  std::vector<CStdString> accepted{"TRUE"};
  OSInfo::Running().GetOSTags(accepted);
  return accepted;
}

// Splits "[tag,tag]rest" into its tags and the rest; false when the text has no such prefix.
bool SplitPrefix(const CStdString& text, std::vector<CStdString>& tags, CStdString& rest) {
  tags.clear();
  if (text.IsEmpty() || text[0] != '[') return false;
  const int close = text.Find(']');
  if (close < 0) return false;
  StringTokenizer(text.Mid(1, close - 1), ',', StringTokenizer::kTrimFirst).Tokenize(tags);
  rest = text.Mid(close + 1);
  return true;
}

CStdString Numbered(int n) {
  CStdString key;
  // The number is padded to at least three digits: 7 gives "KEY#007" and 1000 gives "KEY#1000".
  key.Format("KEY#%03d", n);
  return key;
}

}  // namespace

bool matchQualifierTags(const std::vector<CStdString>& tags,
                        const std::vector<CStdString>& accepted) {
  bool hasOs = false;
  bool hasLabel = false;
  bool osFound = false;
  bool labelFound = false;
  // With XP and SERVER accepted, "[XP,2K,SERVER]" passes because one OS tag and one label are
  // found. "[2K,SERVER]" fails: the label matches, but no OS tag does.
  for (const CStdString& tag : tags) {
    const bool found = std::find(accepted.begin(), accepted.end(), tag) != accepted.end();
    if (IsOsTag(tag)) {
      hasOs = true;
      osFound = osFound || found;
    } else {
      hasLabel = true;
      labelFound = labelFound || found;
    }
  }
  return (!hasOs || osFound) && (!hasLabel || labelFound);
}

bool CifSection::GetQualifiedValue(const CStdString& key, CStdString& value) {
  const std::vector<CStdString> accepted = AcceptedTags();
  CStdString entryKey;
  CStdString entryValue;
  // The search moves the section's own read position, so it must not be used inside another walk
  // over the same section.
  Reset();
  for (; GetCurrentValue(entryKey, entryValue); Next()) {
    std::vector<CStdString> tags;
    CStdString bare = entryKey;
    SplitPrefix(entryKey, tags, bare);
    if (bare.CompareNoCase(key.c_str()) != 0) continue;
    // The first entry with the wanted name decides. If its tags do not match, later entries of
    // that name are not tried and value stays as it was.
    if (!matchQualifierTags(tags, accepted)) return false;
    value = entryValue;
    return true;
  }
  return false;
}

void CifSection::resolveDefines(CStdString& value) const {
  // Until Initialize has run there are no defines, and values come back as written.
  if (!defines_) return;
  CStdString resolved = value;
  int from = 0;
  for (;;) {
    // Positions are taken from value, which stays unchanged during the loop, while replacements go
    // into the copy; a longer or shorter replacement cannot shift the search. In "$A$/$B$" the
    // pairs are found at 0 to 2 and 4 to 6. An unpaired '$' ends the search, and an unknown
    // reference stays in the text.
    const int first = value.Find('$', from);
    if (first < 0) break;
    const int second = value.Find('$', first + 1);
    if (second < 0) break;
    const CStdString reference = value.Mid(first, second - first + 1);
    CStdString replacement;
    if (defines_->findDefine(component_, reference, replacement))
      resolved.Replace(reference.c_str(), replacement.c_str());
    from = second + 1;
  }
  value = resolved;
}

// The language is the one current at construction. A setLanguage call affects the defines only
// when it comes before Initialize.
CifFile::CifFile(bool duplicates) : IniFile(duplicates), language_(NlsFile::GetLanguage()) {}

CifFile::~CifFile() = default;

IniSection* CifFile::GetOrCreateSection(const CStdString& name) {
  if (IniSection* section = FindSection(name)) return section;
  // Sections have to be created as CifSection, since getCifSection finds them by dynamic_cast and
  // returns null for a plain IniSection.
  auto section = std::make_unique<CifSection>(name);
  section->setDefines(defines_.get());
  AddSection(std::move(section));
  return GetSections().back().get();
}

CifSection* CifFile::getCifSection(const CStdString& name) const {
  return dynamic_cast<CifSection*>(FindSection(name));
}

bool CifFile::Initialize(IniFile* installScript) {
  CifDefine::DefineMap raw;
  // The defines as written, before any is resolved.
  if (IniSection* defines = FindSection("Defines"))
    defines->ForEachPair([&](std::string_view key, std::string_view value) {
      raw[CStdString(key)] = CStdString(value);
    });
  // Defines that read language texts take them in the file's language.
  // An empty code would switch back to the first language instead.
  const bool switched = !language_.IsEmpty() && NlsFile::SwitchLanguage(language_);
  auto built = std::make_unique<CifDefine>(raw, installScript);
  if (switched) NlsFile::SwitchLanguage(CStdString());
  // This frees any earlier defines while the sections still point to them, so shareDefines has to
  // follow before a value is read.
  defines_ = std::move(built);
  shareDefines();
  loaded_ = true;
  return true;
}

// The sections get a null pointer in place of the freed defines. They stay in the file and return
// their values unresolved.
void CifFile::unload() {
  defines_.reset();
  shareDefines();
  loaded_ = false;
}

void CifFile::shareDefines() {
  for (const auto& section : GetSections())
    if (auto* cif = dynamic_cast<CifSection*>(section.get())) cif->setDefines(defines_.get());
}

void CifFile::setLanguage(const CStdString& language) {
  if (!language.IsEmpty()) language_ = language;
}

// Reaches only the sections that exist now; one created later starts without a component.
void CifFile::setComponent(const CStdString& component) {
  for (const auto& section : GetSections())
    if (auto* cif = dynamic_cast<CifSection*>(section.get())) cif->setComponent(component);
}

CifExtReq* CifFile::getExtReq(const CStdString& component, const CStdString& suffix) {
  const CStdString name = component + suffix;
  // The file owns the returned object, which keeps the statements as they were first read, along
  // with the labels of its evaluations. A missing or empty section is not remembered and is looked
  // up again.
  auto cached = conditions_.find(name);
  if (cached != conditions_.end()) return cached->second.get();
  CifSection* section = getCifSection(name);
  if (!section) return nullptr;
  std::vector<CStdString> statements;
  CStdString key;
  CStdString value;
  section->Reset();
  for (; section->GetCurrentValue(key, value); section->Next()) statements.push_back(value);
  if (statements.empty()) return nullptr;
  auto& slot = conditions_[name];
  slot = std::make_unique<CifExtReq>(statements);
  return slot.get();
}

CStdString CifFile::getInstallDir(const CStdString& component) {
  CStdString value;
  if (defines_ && defines_->findDefine(component, "$INSTALL_DIR$", value)) return value;
  return CStdString();
}

bool CifFile::GetActions(const CStdString& component, const CStdString& section,
                         std::vector<CStdString>& lines, bool componentPrefix) {
  CifSection* actions = nullptr;
  if (componentPrefix) {
    // The "_64" section replaces the plain one; the two are not merged. A component with neither
    // has no actions, which is no failure.
    if (IsWow64()) actions = getCifSection(component + section + "_64");
    if (!actions) actions = getCifSection(component + section);
    if (!actions) return true;
  } else {
    actions = getCifSection(section);
    if (!actions) {
      GetDebugLog() << "CifFile::GetActions: Invalid section " << section << " in Component "
                    << component << std::endl;
      return true;
    }
  }
  std::vector<CStdString> accepted = AcceptedTags();
  if (CifExtReq* conditions = getExtReq(component, "_ExtReq")) conditions->getLabels(accepted);

  CStdString line;
  // Reading ends at the first missing number: without KEY#003, a KEY#004 is not reached.
  for (int n = 1; actions->GetValue(Numbered(n), line); ++n) {
    std::vector<CStdString> tags;
    CStdString action = line;
    if (!line.IsEmpty() && line[0] == '[' && !SplitPrefix(line, tags, action)) {
      GetDebugLog() << "CifFile::GetActions: Incorrect Action format for action #" << n
                    << " ; Component=" << component << ", Section=" << section
                    << ", CIF=" << GetFileName() << std::endl;
      // This also drops lines the caller had in the list before the call.
      lines.clear();
      return false;
    }
    if (matchQualifierTags(tags, accepted)) lines.push_back(action);
  }
  return true;
}
