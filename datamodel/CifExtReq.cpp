/*
 * Runs comma-separated condition statements in order until a failure is reached or the list ends.
 * IsExtReqSatisfied splits a statement and hands its parts to evaluateStatTokens, which asks
 * compareValues for the verdict and keeps the label of a comparison that held or the message of a
 * failed check. isValid examines the same statements without evaluating them, so it can run first
 * and keep a malformed list from being evaluated. Labels and message stay in the object for
 * getLabels and getErrorMessage, which have nothing to give before an evaluation.
 */
#include "CifExtReq.h"

#include <cstdlib>

#include "common/DebugLog.h"
#include "common/StringTokenizer.h"

namespace {

// Used for the commas between parts and the colons inside them, so either can be escaped. Versions
// and '|' lists are split without the escape.
constexpr uint32_t kTrimEscaped = StringTokenizer::kTrimFirst | StringTokenizer::kEscapeSeparator;

std::vector<CStdString> Split(const CStdString& text, char separator, uint32_t flags) {
  std::vector<CStdString> parts;
  StringTokenizer(text, separator, flags).Tokenize(parts);
  return parts;
}

CStdString Trimmed(CStdString text) {
  text.Trim();
  return text;
}

const char* const kOperators[] = {"EQ", "NE", "LT", "GT", "LTE", "GTE", "HAS"};
const char* const kTypes[] = {"STR", "NUM", "VER", "LST"};

template <size_t N>
bool IsOneOf(const CStdString& word, const char* const (&words)[N]) {
  for (const char* known : words)
    if (word.CompareNoCase(known) == 0) return true;
  return false;
}

// The outcome of an ordering comparison (negative, 0, positive) for one of the six operators.
bool Holds(const CStdString& op, int order) {
  if (op.CompareNoCase("EQ") == 0) return order == 0;
  if (op.CompareNoCase("NE") == 0) return order != 0;
  if (op.CompareNoCase("LT") == 0) return order < 0;
  if (op.CompareNoCase("GT") == 0) return order > 0;
  if (op.CompareNoCase("LTE") == 0) return order <= 0;
  if (op.CompareNoCase("GTE") == 0) return order >= 0;
  return false;  // HAS orders nothing
}

long Number(const CStdString& text) {
  // Reading stops at the first character that is not a digit: "10.5" gives 10 and "abc" gives 0. A
  // value too large for long is clamped to its limit, so two such values compare equal.
  return std::strtol(text.c_str(), nullptr, 10);
}

// Compares part by part as numbers, so "5.10" is above "5.9". When the common parts are equal the
// longer version is the higher one: "5.1" is below "5.1.0", and EQ does not hold for them.
int CompareVersions(const CStdString& left, const CStdString& right) {
  const std::vector<CStdString> a = Split(left, '.', StringTokenizer::kTrimFirst);
  const std::vector<CStdString> b = Split(right, '.', StringTokenizer::kTrimFirst);
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const long x = Number(a[i]);
    const long y = Number(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool IsErrorStatement(const CStdString& statement) {
  CStdString text = statement;
  text.TrimLeft();
  // A statement without a colon can still be an Error statement, one with no message. Only the
  // left side was trimmed, so "Error :text" is not recognized.
  const int colon = text.Find(':');
  const CStdString head = colon < 0 ? text : text.Left(colon);
  return head.CompareNoCase("Error") == 0;
}

// The error message and result of a failure's "message[:error type]".
int FailureOf(const CStdString& message, CStdString& errorMessage) {
  const std::vector<CStdString> parts = Split(message, ':', kTrimEscaped);
  errorMessage = parts.empty() ? CStdString() : Trimmed(parts[0]);
  // Exactly two parts are needed for -2: "Stop:true" gives -2, while "Stop", "Stop:false" and
  // "Stop:now:true" give -1. In the last case the message is just "Stop", so a colon that belongs
  // to the message has to be escaped.
  return parts.size() == 2 && parts[1].CompareNoCase("true") == 0 ? -2 : -1;
}

}  // namespace

bool CifExtReq::compareValues(const CStdString& left, const CStdString& operatorText,
                              const CStdString& right) const {
  const std::vector<CStdString> parts = Split(operatorText, ':', kTrimEscaped);
  const CStdString op = parts.empty() ? CStdString() : parts[0];
  // The type is optional: "EQ" alone compares as STR, as does an operator text with more than two
  // parts.
  const CStdString type = parts.size() == 2 ? parts[1] : CStdString("STR");
  if (!IsOneOf(op, kOperators)) {
    // Taking an unknown operator as met would pass conditions that were never checked.
    GetDebugLog() << "CifExtReq::compareValues: The statement contains an invalid comparison "
                     "operator. ## "
                  << left << "," << operatorText << "," << right << " ##" << std::endl;
    return false;
  }
  const bool has = op.CompareNoCase("HAS") == 0;
  if (type.CompareNoCase("STR") == 0) {
    if (has) return false;
    // Only the right side loses its quotes. This lets a statement name an empty text as "", which
    // equals an empty left side.
    CStdString unquoted = right;
    unquoted.TrimLeft('"');
    unquoted.TrimRight('"');
    return Holds(op, CompareTextNoCase(left.c_str(), unquoted.c_str()));
  }
  if (type.CompareNoCase("NUM") == 0) {
    // A missing number satisfies no operator, not even NE, so an unset value cannot pass as
    // different.
    if (left.IsEmpty() || right.IsEmpty() || has) return false;
    const long a = Number(left);
    const long b = Number(right);
    // The order comes from comparisons instead of a subtraction, which could overflow for values
    // far apart.
    return Holds(op, a == b ? 0 : (a < b ? -1 : 1));
  }
  if (type.CompareNoCase("VER") == 0) {
    if (left.IsEmpty() || right.IsEmpty() || has) return false;
    return Holds(op, CompareVersions(left, right));
  }
  if (type.CompareNoCase("LST") == 0) {
    if (!has) return false;
    // The left side is the list and the right side the wanted item: "A|B|C" with HAS:LST and "b"
    // holds.
    for (const CStdString& item : Split(left, '|', StringTokenizer::kTrimFirst))
      if (item.CompareNoCase(right.c_str()) == 0) return true;
    return false;
  }
  return false;
}

int CifExtReq::evaluateStatTokens(const CStdString& left, const CStdString& operatorText,
                                  const CStdString& right, const CStdString& message,
                                  const CStdString& label) {
  if (compareValues(Trimmed(left), Trimmed(operatorText), Trimmed(right))) {
    const CStdString name = Trimmed(label);
    // The label is kept only when the comparison held, and guards and checks are treated alike
    // here.
    if (!name.IsEmpty()) labels_.push_back(name);
    return 0;
  }
  const CStdString text = Trimmed(message);
  // Without a message this is a guard. Its failure is no final verdict, so errorMessage_ keeps
  // what it had and nothing is logged.
  if (text.IsEmpty()) return -1;
  const int result = FailureOf(text, errorMessage_);
  GetDebugLog() << "CifExtReq::evaluateStatTokens: " << errorMessage_ << std::endl;
  return result;
}

int CifExtReq::IsExtReqSatisfied() {
  for (size_t i = 0; i < statements_.size(); ++i) {
    const CStdString& statement = statements_[i];
    // Reached when none of the guards before it held, or when no guard precedes it. Either way the
    // evaluation ends here with a failure.
    if (IsErrorStatement(statement)) {
      const int colon = statement.Find(':');
      const int result =
          FailureOf(colon < 0 ? CStdString() : statement.Mid(colon + 1), errorMessage_);
      GetDebugLog() << "CifExtReq::IsExtReqSatisfied: " << errorMessage_ << std::endl;
      return result;
    }
    std::vector<CStdString> parts = Split(statement, ',', kTrimEscaped);
    // Left-out parts become empty texts, so the five indexes below exist even for a statement with
    // only two parts.
    parts.resize(5);
    const int result = evaluateStatTokens(parts[0], parts[1], parts[2], parts[3], parts[4]);
    const bool check = !parts[3].IsEmpty();
    if (check && result != 0) return result;
    if (!check && result == 0) {
      // A guard that held stands in for the Error statement that follows it.
      while (i + 1 < statements_.size() && !IsErrorStatement(statements_[i + 1])) ++i;
      ++i;
    }
  }
  return 0;
}

bool CifExtReq::isValid() const {
  bool valid = true;
  std::vector<int> kinds;
  // All kinds are worked out beforehand because the sequence test looks one statement ahead.
  for (const CStdString& statement : statements_) kinds.push_back(getStatementKind(statement));
  auto fault = [&](const char* what, const CStdString& statement) {
    GetDebugLog() << "CifExtReq::isValid: " << what << " ## " << statement << " ##" << std::endl;
    valid = false;
  };
  for (size_t i = 0; i < statements_.size(); ++i) {
    const CStdString& statement = statements_[i];
    const int kind = kinds[i];
    if (kind == kInvalid) {
      fault("The statement is invalid.", statement);
      continue;
    }
    const std::vector<CStdString> parts = Split(statement, ',', kTrimEscaped);
    // An Error statement has to be a single part, so commas in its message must be escaped.
    if (kind == kError ? parts.size() != 1 : (parts.size() < 2 || parts.size() > 5)) {
      fault("The statement has a wrong number of parameters.", statement);
      continue;
    }
    if (kind != kError) {
      const std::vector<CStdString> op = Split(parts[1], ':', kTrimEscaped);
      if (op.empty() || !IsOneOf(op[0], kOperators)) {
        fault("The NON ERROR-statement contains an invalid comparison operator.", statement);
        continue;
      }
      if (op.size() >= 2 && !IsOneOf(op[1], kTypes)) {
        fault("The NON ERROR-statement contains an invalid comparison type.", statement);
        continue;
      }
      if (parts.size() > 3 && !parts[3].IsEmpty()) {
        const std::vector<CStdString> message = Split(parts[3], ':', kTrimEscaped);
        // A message without an error type is fine. With exactly one, only "true" and "false" are
        // accepted, in either case.
        if (message.size() == 2 && message[1].CompareNoCase("true") != 0 &&
            message[1].CompareNoCase("false") != 0) {
          fault("The NON ERROR-statement contains an invalid error type.", statement);
          continue;
        }
      }
    }
    // The end of the list also reads as kInvalid, so a guard at the end is told apart by last.
    const int next = i + 1 < statements_.size() ? kinds[i + 1] : kInvalid;
    const bool last = i + 1 == statements_.size();
    // An Error right after a check would be reached whenever the check held, and an Error after an
    // Error could not be reached. A guard needs an Error further on to stand in for, so guard,
    // guard, Error, check is valid and guard, check is not.
    if (((kind == kError || kind == kCheck) && next == kError) ||
        (kind == kGuard && (last || next == kCheck)))
      fault("The statement is not in a valid sequence.", statement);
  }
  return valid;
}

// Nothing clears the message when a later evaluation succeeds, so it is meaningful only after a
// failure.
bool CifExtReq::getErrorMessage(CStdString& message) const {
  message = errorMessage_;
  return !message.IsEmpty();
}

bool CifExtReq::getLabels(std::vector<CStdString>& labels) const {
  labels.insert(labels.end(), labels_.begin(), labels_.end());
  return !labels_.empty();
}

// The fourth part decides: "a,EQ,b" and "a,EQ,b,,LABEL" are guards, "a,EQ,b,text" is a check.
int CifExtReq::getStatementKind(const CStdString& statement) {
  if (IsErrorStatement(statement)) return kError;
  const std::vector<CStdString> parts = Split(statement, ',', kTrimEscaped);
  if (parts.size() < 2) return kInvalid;
  if (parts.size() <= 3) return kGuard;
  return parts[3].IsEmpty() ? kGuard : kCheck;
}
