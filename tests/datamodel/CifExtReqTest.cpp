/*
 * Pins down the condition language that CifExtReq evaluates: comma-separated statements that
 * compare two values and may carry a message and a label, and Error statements. The tests go from
 * single comparisons to whole lists, which evaluate to 0, -1 or -2, and then to the classification
 * of one statement and the validity check of a list. Log lines are compared too, because the
 * result alone does not tell which fault was found.
 */
#include <string>
#include <vector>

#include "LoggedMachineFixture.h"
#include "datamodel/CifExtReq.h"

namespace {

using namespace winsim::testing;

class CifExtReqTest : public LoggedMachineFixture {};

TEST_F(CifExtReqTest, ComparesEveryOperatorAndType) {
  const struct {
    const char* left;
    // The operator, with the type after a colon; without one the values are compared as texts, as
    // with STR. A known operator that does not suit the type, such as HAS:NUM or EQ:LST, gives
    // false.
    const char* op;
    const char* right;
    bool holds;
  } cases[] = {
      // Texts, without regard to case; quotes leave the right side only.
      {"abc", "EQ", "ABC", true},
      {"abc", "eq", "\"ABC\"", true},
      {"\"abc\"", "EQ", "abc", false},
      {"abc", "NE", "abd", true},
      {"abc", "NE", "ABC", false},
      {"abc", "LT", "abd", true},
      {"abd", "LT", "abc", false},
      {"abd", "GT", "abc", true},
      {"abc", "GT", "abc", false},
      {"abc", "LTE", "ABC", true},
      {"abd", "LTE", "abc", false},
      {"abc", "GTE", "abc", true},
      {"abc", "GTE", "abd", false},
      {"abc", "HAS", "abc", false},
      {"abc", "EQ:STR", "ABC", true},
      // Numbers; an empty side is false for every operator, NE too.
      {"5", "GT:NUM", "3", true},
      {"2", "GT:NUM", "3", false},
      {"10", "EQ:num", "010", true},
      {"10", "NE:NUM", "9", true},
      {"-4", "LT:NUM", "3", true},
      {"3", "LTE:NUM", "3", true},
      {"3", "GTE:NUM", "4", false},
      {"", "NE:NUM", "3", false},
      {"3", "NE:NUM", "", false},
      {"3", "HAS:NUM", "3", false},
      // Versions, part by part as numbers; the shorter of two equal beginnings is smaller.
      {"1.10", "GT:VER", "1.9", true},
      {"2.0", "LT:VER", "2.0.1", true},
      {"2", "EQ:VER", "2.0", false},
      {"1. 2", "EQ:VER", "1.2", true},
      {"1.2", "NE:VER", "1.3", true},
      {"1.2.3", "GTE:VER", "1.2.3", true},
      {"1.2.3", "LTE:VER", "1.2", false},
      {"", "NE:VER", "1", false},
      {"1", "HAS:VER", "1", false},
      // Lists: HAS only.
      {"x|y|z", "HAS:LST", "Y", true},
      {"x | y", "HAS:LST", "y", true},
      {"x|y", "HAS:LST", "w", false},
      {"x|y", "EQ:LST", "x", false},
      // A type none of the four.
      {"1", "EQ:DATE", "1", false},
  };
  CifExtReq conditions;
  for (const auto& c : cases) {
    EXPECT_EQ(conditions.compareValues(c.left, c.op, c.right), c.holds)
        << c.left << " " << c.op << " " << c.right;
  }
}

// Both calls compare equal values, so the false result comes from the operator and not from the
// values.
TEST_F(CifExtReqTest, UnknownOperatorComparesFalseAndIsLogged) {
  CifExtReq conditions;
  EXPECT_FALSE(conditions.compareValues("a", "IS", "a"));
  EXPECT_FALSE(conditions.compareValues("1", "BETWEEN:NUM", "1"));
  // Comparing the whole log proves one line per call, in call order, with the operator quoted
  // together with its type.
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{
                "CifExtReq::compareValues: The statement contains an invalid comparison operator. "
                "## a,IS,a ##",
                "CifExtReq::compareValues: The statement contains an invalid comparison operator. "
                "## 1,BETWEEN:NUM,1 ##"}));
}

// A guard that holds skips the Error statement after it, and evaluation goes on behind that: A
// equals A, "Error:Skipped" is passed over, then 1 against 2 fails with "Second check" and -1.
TEST_F(CifExtReqTest, EvaluatesChecksGuardsAndErrors) {
  const struct {
    std::vector<CStdString> statements;
    // 0 if satisfied, -1 for a failure, -2 for a failure whose message ends in ":true", without
    // regard to case; ":false" gives -1, as no ending does.
    int result;
    const char* message;
    std::vector<CStdString> labels;
  } cases[] = {
      {{"5,GT:NUM,3,Too small"}, 0, "", {}},
      {{"2,GT:NUM,3,Too small"}, -1, "Too small", {}},
      {{"2,GT:NUM,3,Too small:true"}, -2, "Too small", {}},
      {{"2,GT:NUM,3,Too small:false"}, -1, "Too small", {}},
      {{"2,GT:NUM,3,Too\\, small"}, -1, "Too, small", {}},
      // Guards are alternatives for the Error statement after them.
      {{"A,EQ,B", "C,EQ,C", "Error:No match"}, 0, "", {}},
      {{"A,EQ,B", "C,EQ,D", "Error:No match"}, -1, "No match", {}},
      {{"A,EQ,B", "Error:No match:TRUE"}, -2, "No match", {}},
      {{"A,EQ,A", "Error:Skipped", "1,EQ:NUM,2,Second check"}, -1, "Second check", {}},
      {{"Error"}, -1, "", {}},
      {{"X,EQ,X,,MYLABEL", "X,EQ,Y,,OTHER", "Error:none"}, 0, "", {"MYLABEL"}},
      {{"1,LT:NUM,2,Fails,ONE", "3,EQ,3,Fails,THREE"}, 0, "", {"ONE", "THREE"}},
  };
  for (const auto& c : cases) {
    CifExtReq conditions(c.statements);
    EXPECT_EQ(conditions.IsExtReqSatisfied(), c.result) << c.statements[0];
    CStdString message;
    // Tells whether there is a message, not whether evaluation failed: the bare "Error" row yields
    // -1 and still expects false here.
    EXPECT_EQ(conditions.getErrorMessage(message), *c.message != '\0');
    EXPECT_EQ(message, c.message);
    std::vector<CStdString> labels;
    EXPECT_EQ(conditions.getLabels(labels), !c.labels.empty());
    EXPECT_EQ(labels, c.labels);
  }
}

TEST_F(CifExtReqTest, FailureMessagesAndLabelsAreLoggedAndKept) {
  CifExtReq conditions({"X,EQ,X,Must hold,SEEN", "1,GT:NUM,2,One is not more than two:true"});
  EXPECT_EQ(conditions.IsExtReqSatisfied(), -2);
  // Evaluated a second time on purpose: the result stays -2, but SEEN is gathered again, as the
  // label list below shows.
  EXPECT_EQ(conditions.IsExtReqSatisfied(), -2);
  std::vector<CStdString> labels{"TRUE"};
  conditions.getLabels(labels);
  // Labels gather over evaluations, after what the list held.
  EXPECT_EQ(labels, (std::vector<CStdString>{"TRUE", "SEEN", "SEEN"}));
  EXPECT_TRUE(Logged("CifExtReq::evaluateStatTokens: One is not more than two"));

  // Blanks around the message and the error type are dropped, so " true" still gives -2 and the
  // log shows "Not here".
  CifExtReq error({"Error: Not here : true"});
  EXPECT_EQ(error.IsExtReqSatisfied(), -2);
  EXPECT_TRUE(Logged("CifExtReq::IsExtReqSatisfied: Not here"));
}

// The message tells a check from a guard: if it is absent, or empty before a label, the statement
// is a guard. Two parts are enough for a guard, one is invalid. Error is recognised after leading
// blanks but as a whole word, so "Errors" is not taken for it.
TEST_F(CifExtReqTest, StatementKinds) {
  const struct {
    const char* statement;
    int kind;
  } cases[] = {
      {"A", CifExtReq::kInvalid},        {"A,EQ", CifExtReq::kGuard},
      {"A,EQ,B", CifExtReq::kGuard},     {"A,EQ,B,,L", CifExtReq::kGuard},
      {"A,EQ,B,Msg", CifExtReq::kCheck}, {"  error:x", CifExtReq::kError},
      {"ERROR", CifExtReq::kError},      {"Errors:x", CifExtReq::kInvalid},
      {"A\\,EQ,B", CifExtReq::kGuard},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CifExtReq::getStatementKind(c.statement), c.kind) << c.statement;
}

// Order is judged by the next statement, and the earlier of the two is reported: a guard followed
// by a check or by nothing, a check or an Error followed by an Error. The last row shows that
// checking goes on after a fault, and that the "maybe" statement is reported for its error type
// but not also for the Error behind it.
TEST_F(CifExtReqTest, ValidityLogsEveryFault) {
  const struct {
    std::vector<CStdString> statements;
    std::vector<std::string> faults;  // the logged lines, without the common beginning
  } cases[] = {
      {{"A,EQ,B,Msg", "A,EQ,A", "Error:x"}, {}},
      {{"A,EQ,B,Msg:TRUE", "C,GTE:VER,1.0,Old:false"}, {}},
      {{"A,EQ,B"}, {"The statement is not in a valid sequence. ## A,EQ,B ##"}},
      {{"Error:A", "Error:B"}, {"The statement is not in a valid sequence. ## Error:A ##"}},
      {{"A,EQ,B,Msg", "Error:B"}, {"The statement is not in a valid sequence. ## A,EQ,B,Msg ##"}},
      {{"A,EQ,B", "C,EQ,D,Msg"}, {"The statement is not in a valid sequence. ## A,EQ,B ##"}},
      {{"A"}, {"The statement is invalid. ## A ##"}},
      {{"A,EQ,B,M,L,extra"},
       {"The statement has a wrong number of parameters. ## A,EQ,B,M,L,extra ##"}},
      {{"Error:a,b"}, {"The statement has a wrong number of parameters. ## Error:a,b ##"}},
      {{"A,IS,B,Msg"},
       {"The NON ERROR-statement contains an invalid comparison operator. ## A,IS,B,Msg ##"}},
      {{"A,EQ:INT,B,Msg"},
       {"The NON ERROR-statement contains an invalid comparison type. ## A,EQ:INT,B,Msg ##"}},
      {{"A,EQ,B,Msg:maybe"},
       {"The NON ERROR-statement contains an invalid error type. ## A,EQ,B,Msg:maybe ##"}},
      {{"A", "B,EQ,C,Msg:maybe", "Error:x", "Error:y"},
       {"The statement is invalid. ## A ##",
        "The NON ERROR-statement contains an invalid error type. ## B,EQ,C,Msg:maybe ##",
        "The statement is not in a valid sequence. ## Error:x ##"}},
  };
  for (const auto& c : cases) {
    // LogLines would otherwise still hold the faults of the earlier rows, and the exact comparison
    // below would fail.
    ClearLog();
    CifExtReq conditions(c.statements);
    EXPECT_EQ(conditions.isValid(), c.faults.empty()) << c.statements[0];
    std::vector<std::string> expected;
    for (const std::string& fault : c.faults) expected.push_back("CifExtReq::isValid: " + fault);
    EXPECT_EQ(LogLines(), expected) << c.statements[0];
  }
}

}  // namespace
