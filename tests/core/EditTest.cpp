#include "support/MachineFixture.h"

#include <vector>

namespace {
constexpr unsigned At = 1000;       // where the MCE is placed
constexpr unsigned DataUnits = 100; // units position of the data field
constexpr unsigned EditUnits = 210; // units position of the edit word

unsigned Positions(const std::string& text) {
  return static_cast<unsigned>(text.size() - std::count(text.begin(), text.end(), '^'));
}

using EditTest = MachineTest;
} // namespace

TEST_F(EditTest, EditsDataIntoTheEditWord) {
  struct TCase {
    const char* name;
    std::string data; // word marks as marked
    std::string edit; // word mark on its first position
    std::string result;
    unsigned aar, bar;
  } cases[] = {
      {"plain digits", "^123", "   ", "123", 98, 211},
      {"zero suppression with comma and period", "^0012345", "  ,  0.  ", "   123.45", 94, 208},
      {"ampersand becomes a blank", "^12", " & ", "1 2", 99, 211},
      {"period after the suppression zone stays", "^0005", " 0.  ", "  .05", 97, 208},
      {"minus in the suppression zone is blanked", "^00005", " - 0.  ", "    .05", 96, 208},
      {"no zero, no suppression", "^00012", "     ", "00012", 96, 211},
      {"sign ignored, CR stays", "^12N", "   CR", "125CR", 98, 211},
      {"reads on left of a short data field", "7^12", "    ", " 712", 97, 211},
      {"high-order zero suppresses to the units", "^005", "0  ", "  5", 98, 211},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CoreClear();
    unsigned dataFrom = DataUnits - Positions(c.data) + 1;
    unsigned editFrom = EditUnits - static_cast<unsigned>(c.edit.size()) + 1;
    Put(dataFrom, c.data);
    Put(editFrom, "^" + c.edit + "^X");
    Run(At, "E" + Addr(DataUnits) + Addr(EditUnits));
    // The edit word loses its word mark; the next field keeps its own.
    EXPECT_EQ(Text(editFrom, EditUnits + 1), c.result + "^X");
    EXPECT_EQ(Text(dataFrom, DataUnits), c.data);
    EXPECT_EQ(AAR.Get(), c.aar);
    EXPECT_EQ(BAR.Get(), c.bar);
    EXPECT_EQ(IAR.Get(), At + 7);
    EXPECT_TRUE(Trace.Lines().empty());
  }
}

TEST_F(EditTest, TraceLines) {
  Put(97, "^0105");
  Put(201, "^  0 ");
  TraceInstructions = true;
  Run(At, "E" + Addr(100) + Addr(204));
  EXPECT_EQ(Trace.Lines(), (std::vector<std::string>{
                               "I01000 E 7 MCE Move Characters and Edit from 00100 to 00204",
                               " MCE",
                               " A=\"0105\"",
                               " B=\"  0 \"",
                               " Fwd scan",
                               " AR=00099 BR=00204 CA=5   CB=       B=\"  0 \"",
                               " AR=00098 BR=00203 CA=0   CB=0      B=\"  05\"",
                               " Suppress ON",
                               " AR=00097 BR=00202 CA=1   CB=    Z  B=\"  05\"",
                               " AR=00096 BR=00201 CA=0   CB=  W Z  B=\" 105\"",
                               " Rev scan",
                               " BR=00201   CB=0   Z  B=\"0105\"",
                               " >>Suppressed",
                               " BR=00202   CB=1   Z  B=\" 105\"",
                               " Suppress OFF",
                               " BR=00203   CB=0 W    B=\" 105\"",
                               " AR=00097 BR=00204 CA=0   CB=0 W    B=\" 105\"",
                               " End of MCE",
                           }));
  EXPECT_EQ(Text(201, 204), " 105");
}

// The trace texts read whole fields, untraced too; so a read stop on a data position that the
// edit itself never reaches still fires.
TEST_F(EditTest, TraceTextsReadTheFieldsWhenNotTracing) {
  Put(96, "^99912");
  Put(209, "^  ");
  CoreReadStop = 96;
  State = Running;
  Run(At, "E" + Addr(100) + Addr(210));
  EXPECT_EQ(Text(209, 210), "12");
  EXPECT_EQ(State.Get(), SingleStep);
  EXPECT_EQ(StopMessage.Get(), "Storage at 00096 accessed");
  EXPECT_TRUE(Trace.Lines().empty());
}

TEST_F(EditTest, EditWordWithoutWordMarkRunsToAddressZero) {
  Put(98, "^123");
  try {
    Run(At, "E" + Addr(100) + Addr(3));
    FAIL() << "no failure";
  } catch (const EProcessCheck& e) {
    EXPECT_STREQ(e.what(), "Invalid Address: 0 used by ");
    EXPECT_EQ(e.Address, At);
  }
  EXPECT_EQ(Text(1, 3), "123");
}
