// The condition statements of one component (its "_ExtReq" section): comparisons and Error
// statements, checked for form, evaluated in order, with the labels of the statements that held
// and the message of the last failure.
//
// A comparison is: left, operator[:type], right[, message[:error type]][, label]. "\," is a comma
// inside a part. A comparison with a message is a check (it must hold); one without is a guard:
// guards in a row are alternatives for the Error statement that follows them.
#pragma once

#include <vector>

#include "common/StdString.h"

class CifExtReq {
 public:
  static constexpr int kInvalid = 0;
  static constexpr int kCheck = 1;
  static constexpr int kGuard = 2;
  static constexpr int kError = 3;

  CifExtReq() = default;
  explicit CifExtReq(const std::vector<CStdString>& statements) : statements_(statements) {}

  // Every statement well formed and in a valid sequence; each fault is one log line.
  bool isValid() const;
  // 0 the conditions hold; -1 they do not; -2 they do not and the failure's error type is "true".
  int IsExtReqSatisfied();
  // True when there is a message.
  bool getErrorMessage(CStdString& message) const;
  // Appends the labels of the statements that held (over every evaluation); false without any.
  bool getLabels(std::vector<CStdString>& labels) const;

  // An operator none of the seven compares false, with a log line naming the comparison.
  bool compareValues(const CStdString& left, const CStdString& operatorText,
                     const CStdString& right) const;
  int evaluateStatTokens(const CStdString& left, const CStdString& operatorText,
                         const CStdString& right, const CStdString& message,
                         const CStdString& label);
  static int getStatementKind(const CStdString& statement);

 private:
  std::vector<CStdString> statements_;
  std::vector<CStdString> labels_;
  CStdString errorMessage_;
};
