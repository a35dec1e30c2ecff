#include <cstdint>

#include "door/comm/output.h"
#include "platform/console/local_console.h"
#include "support/kit_test.h"

namespace {

using ColourRoundTrip = KitTest;

// The door writes a colour as an ANSI sequence and the sysop's console reads it back: every PC
// attribute the door can ask for lands in the cell unchanged, so the two sides' colour maps,
// brightness and blink agree.
TEST_F(ColourRoundTrip, EveryDoorColourReachesTheLocalCellAsItsPcAttribute) {
  StartRemoteSession(1);
  for (uint8_t blink = 0; blink <= 1; ++blink) {
    for (uint8_t back = 0; back < 8; ++back) {
      for (uint8_t fore = 0; fore < 16; ++fore) {
        ASSERT_EQ(RunKit([&] {
                    LocalGotoXY(Console(), 1, 1);
                    SetColour(back, fore, blink);
                    LocalWrite(Console(), "A");
                  }),
                  0);
        const auto expected = static_cast<uint8_t>(blink << 7 | back << 4 | fore);
        EXPECT_EQ(CellAt(Screen(), 1, 1).attr, expected)
            << "back " << int{back} << " fore " << int{fore} << " blink " << int{blink};
      }
    }
  }
}

}  // namespace
