// SPDX-License-Identifier: MIT
// `brelmox record` over a known record: its summary, its CSV, and files that are not a record.

#include <fstream>

#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;

// Runs `record` over files written into the test's folder and checks what reaches standard output
// and standard error. One sample record feeds both the summary and the CSV test, whose expected
// texts are compared whole, so a change to the sample has to be carried into both. The refusal
// test writes its own files and expects an error message with no output at all.
class RecordCommandTest : public CliTest {
 protected:
  // Binary mode keeps the line ends exactly as given. The temporary stream closes at the end of
  // its statement, so the file is complete before a command opens it.
  std::string WriteText(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }

  // Two runs: two operators, a line without operator or lot (an older record's), two failures,
  // and device strings and a label that a spreadsheet would take for formulas.
  std::string KnownRecord() {
    // The raw strings need the delimiter j because the serial "@SUM(A1)" holds a parenthesis
    // followed by a quote, which would end a plain one. Inside them \n and \" stay JSON escapes:
    // the serial "-7\nX" becomes two lines only once parsed.
    return WriteText(
        "record.jsonl",
        R"j({"run":"r1","unit":1,"start":"2027-01-02T10:00:00.000Z","end":"2027-01-02T10:00:04.200Z","seconds":4.2,"result":"success","outcome":"Updated successfully.","code":"updated","exitCode":0,"operator":"Ana","lot":"L-17","label":"BOX-1","slot":"slot1","place":"1-1.2","path":"/dev/hidraw3","manufacturer":"Qarvelt","product":"KV874C DFU","serial":"QV-1","model":"KV874C flash unit","image":"a.dfu","version":"V1.0","sha256":"ab"})j"
        "\n"
        R"j({"run":"r1","unit":2,"start":"2027-01-02T10:00:01.000Z","end":"2027-01-02T10:00:09.000Z","seconds":8,"result":"failure","outcome":"Time out.","code":"time-out","exitCode":5,"operator":"Ana","lot":"L-17","label":"+BOX-2","slot":null,"place":"1-1.3","path":"/dev/hidraw4","manufacturer":"Qar, \"velt\"","product":"=1+2","serial":"@SUM(A1)","model":"KV874C flash unit","image":"a.dfu","version":"V1.0","sha256":"ab"})j"
        "\n"
        R"j({"run":"r2","unit":1,"start":"2027-01-03T08:00:00.000Z","end":"2027-01-03T08:00:04.000Z","seconds":4,"result":"success","outcome":"Updated successfully.","code":"updated","exitCode":0,"operator":"Ben","lot":"L-18","place":"2-1","path":"/dev/hidraw3","serial":"-7\nX"})j"
        "\n"
        R"j({"run":"r2","unit":2,"result":"failure","outcome":"interrupted","code":"interrupted","exitCode":130,"place":null,"serial":null})j"
        "\n");
  }
};

TEST_F(RecordCommandTest, SumsUpUnitsByOutcomePerOperatorAndLotWithTheFailures) {
  const std::string record = KnownRecord();
  ASSERT_EQ(Run({"record", record}), kExitSuccess) << err_.str();
  // Outcomes are listed in byte order, capitals before small letters, which puts "interrupted"
  // last. Missing operator and lot show as "-" and form a group of their own. A failure is listed
  // with its end time, 10:00:09 for the unit that started at 10:00:01, and "-" stands for whatever
  // the line lacks.
  EXPECT_EQ(out_.str(), record + R"(: 4 units in 2 runs, 2 updated, 2 failed

By outcome:
  Time out.              1
  Updated successfully.  2
  interrupted            1

By operator and lot:
  Operator  Lot   Updated  Failed
  -         -     0        1
  Ana       L-17  1        1
  Ben       L-18  1        0

Failures:
  2027-01-02T10:00:09.000Z  unit 2  1-1.3  serial @SUM(A1)  label +BOX-2: Time out. (time-out)
  -  unit 2  -  serial -  label -: interrupted (interrupted)
)");
}

// RFC 4180: every row ends with CR LF, a field with a comma, a quote or a line break is quoted
// and its quotes doubled; a text that begins as a formula does gets an apostrophe first.
TEST_F(RecordCommandTest, WritesTheRecordAsCsvWithFormulasDefused) {
  ASSERT_EQ(Run({"record", "--csv", KnownRecord()}), kExitSuccess) << err_.str();
  const std::string header =
      "run,unit,start,end,seconds,result,outcome,code,exitCode,operator,lot,label,slot,place,"
      "path,manufacturer,product,serial,model,image,version,sha256\r\n";
  // Null and absent fields both come out empty, so even the last row, with no times or device,
  // keeps all 22 columns. The apostrophe goes in before the quoting: the serial of the third row
  // begins with a minus and holds a line break, so it ends up inside the quotes as '-7, line feed,
  // X.
  EXPECT_EQ(out_.str(),
            header +
                "r1,1,2027-01-02T10:00:00.000Z,2027-01-02T10:00:04.200Z,4.2,success,Updated "
                "successfully.,updated,0,Ana,L-17,BOX-1,slot1,1-1.2,/dev/hidraw3,Qarvelt,KV874C "
                "DFU,QV-1,KV874C flash unit,a.dfu,V1.0,ab\r\n"
                "r1,2,2027-01-02T10:00:01.000Z,2027-01-02T10:00:09.000Z,8,failure,Time "
                "out.,time-out,5,Ana,L-17,'+BOX-2,,1-1.3,/dev/hidraw4,\"Qar, \"\"velt\"\"\",'=1+2,"
                "'@SUM(A1),KV874C flash unit,a.dfu,V1.0,ab\r\n"
                "r2,1,2027-01-03T08:00:00.000Z,2027-01-03T08:00:04.000Z,4,success,Updated "
                "successfully.,updated,0,Ben,"
                "L-18,,,2-1,/dev/hidraw3,,,\"'-7\nX\",,,,\r\n"
                "r2,2,,,,failure,interrupted,interrupted,130,,,,,,,,,,,,,\r\n");
}

TEST_F(RecordCommandTest, RefusesAFileThatIsNotARecord) {
  struct Case {
    std::string file;
    std::string message;
  };
  const std::string notARecord = ": not a station's record (one JSON line per unit";
  // The files fail in different ways: an image, an empty file, valid JSON without a record's
  // fields, and a good first line followed by one cut short, which refuses the whole file. A
  // missing path and a folder get messages of their own.
  const Case cases[] = {
      {WriteImage("image.dfu", "KV874C", 1024), notARecord},
      {WriteText("empty.jsonl", ""), notARecord},
      {WriteText("other.jsonl", R"({"event":"end","status":"Time out."})"
                                "\n"),
       notARecord},
      {WriteText("half.jsonl", R"({"run":"r1","unit":1,"result":"success","outcome":"x"})"
                               "\n{\"run\":\n"),
       notARecord},
      {(dir_ / "missing.jsonl").string(), ": no such file"},
      {dir_.string(), ": not a file"},
  };
  for (const Case& test : cases) {
    for (const char* form : {"", "--csv"}) {
      SCOPED_TRACE(test.file + " " + form);
      // Both streams belong to the fixture and gather text across runs, so they are emptied before
      // each one; otherwise an earlier message could satisfy the check below.
      err_.str("");
      out_.str("");
      std::vector<std::string> args = {"record", test.file};
      // The empty form means the plain summary; pushing it would hand the command an extra, empty
      // argument.
      if (*form != '\0') args.push_back(form);
      EXPECT_EQ(Run(args), kExitFailure);
      EXPECT_THAT(err_.str(), HasSubstr("brelmox: " + test.file + test.message));
      // For half.jsonl this also means that neither the CSV header nor the row of its good first
      // line is printed before the bad line is found.
      EXPECT_EQ(out_.str(), "");
    }
  }
}

}  // namespace
}  // namespace brelmox::cli
