// The render settings read from the main window's fields.
#include "maker/window_settings.h"

#include "gadgets/gadget_state.h"
#include "gadgets/text_field.h"
#include "maker/number_reading.h"
#include "maker/window_record.h"

// Fills s in place from the window: numbers go through readDecimal, colours through readHexColour,
// and the style comes from the option buttons. Values are stored as parsed, and members not
// assigned here keep what the caller had.
void readSettingsFields(const MakerWindow& w, RenderSettings& s) {
    s.firstChar = readDecimal(textFieldGetText(w.rangeFromField));
    s.lastChar = readDecimal(textFieldGetText(w.rangeToField));
    s.penColour = readHexColour(textFieldGetText(w.penField));
    s.backgroundColour = readHexColour(textFieldGetText(w.backgroundField));
    s.pointSize = readDecimal(textFieldGetText(w.fontHeightField));
    s.dpi = readDecimal(textFieldGetText(w.resolutionField));
    s.space = readDecimal(textFieldGetText(w.spaceField));
    // The first button that reads 1 wins; when none does, s.style stays as it came in.
    if (gadgetValue(w.styleOptimizedOption) == 1) s.style = LibraryOptimized;
    else if (gadgetValue(w.styleOriginalOption) == 1) s.style = FreetypeOriginal;
    else if (gadgetValue(w.styleCondensedOption) == 1) s.style = Condensed;
}
