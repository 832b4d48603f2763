// The option button: a round selector with a caption to its right. Options
// are chained into groups; a click selects the clicked option and clears the
// other members, so after any click exactly that member is on.
//
// Group links are gadget pointers, kept in two data words each (low 32 bits,
// high 32 bits): groupLeader in data[0] and data[3], groupLast (on the leader
// only, 0 elsewhere) in data[1] and data[4], nextInGroup (0 on the last
// member) in data[2] and data[5]. Use the accessors below rather than the words.
#pragma once
#include <cstdint>
#include <string>
#include "gadgets/gui.h"

Gadget* createOptionButton(Gui* gui, int32_t x, int32_t y, int32_t initialValue,
                           const std::string& caption, Gadget* group);
// A new Hidden option with value initialValue (1 = selected). width is
// 8 x length of caption + 20 (16 for an empty caption), height 12 when the
// theme's cellHeight is 8, else cellHeight. group null, or any gadget that is
// not an option leading its group: the new option leads a group of its own.
// group a leader: the new option is appended to that group. Other members'
// values are not touched. Null when memory runs out.

Gadget* optionGroupLeader(const Gadget* option);
Gadget* optionGroupLast(const Gadget* option);
Gadget* optionNextInGroup(const Gadget* option);
// The group links of an option button: its leader (the leader itself for a
// leader), the last member (leader only; null on the others) and the next
// member (null on the last).
