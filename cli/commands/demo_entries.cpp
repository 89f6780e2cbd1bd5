/*
 * Holds the fixed tables behind the demo page: pictures to make, global method calls, class
 * instances and calendar states. The tables are tied together by text alone: a call names its
 * picture as an input name with .bmp added, so renaming an input means changing every row that
 * uses it. Input names, entry ids and calendar ids all turn into names of .png files, so the rows
 * keep them distinct. Each table is built on the first call of its function and then stays
 * unchanged until the program ends.
 */
#include "demo_entries.h"

#include "sample_picture.h"

namespace vok::cli {

// The header's extern declarations give these two constants external linkage; without that
// include, a const at namespace scope would be private to this source file. The dates and day
// clicks in the calendar table are worked out for March 2005, so another month here would put
// other days under the clicked cells and make the descriptions untrue. The 31st also lies past the
// MaxDate of the calendar-limits row, which is why the selection moves there.
const char kCalendarDemoToday[] = "2005-03-31";
// Applies to rows whose localised flag is true, here only calendar-localised. The other rows leave
// that last member out and get false from the struct's default.
const char kCalendarDemoLocale[] = "de_DE.UTF-8";

// The third member of a row is a function pointer, so building this table draws nothing; a picture
// is made each time a caller calls make. A new picture function must therefore take no arguments
// and return a Dib by value.
const std::vector<DemoInput> &DemoInputs() {
    // A function-local static is initialised once, on first use, even when several threads arrive
    // together, and does not depend on the order in which globals of other source files are set
    // up. The same holds for the three tables below.
    static const std::vector<DemoInput> inputs = {
        {"sample", "sample.bmp: 320 x 200, 32 bits", SamplePicture},
        {"mask", "mask.bmp: 1-bit mask, white = set", SampleMask},
        {"overlay", "overlay.bmp: a picture to blend in", OverlayPicture},
        {"framed", "framed.bmp: the sample on a white border", FramedPicture},
    };
    return inputs;
}

// Members are matched by position: id, method, description, words. The words stay text, numbers
// too, and their order follows the method. In the MotionBlur rows the four numbers are samples,
// angle, step and kind, with kind 0 linear, 1 spin and 2 zoom. In the Blend rows "40,30" and
// "240,140" are the corner and size of the area, and nil in both places takes the whole overlay.
const std::vector<DemoEntry> &DemoEntries() {
    // Nothing ties a description to its words, so a changed number has to be changed in both. The
    // sizes fit the 320 x 200 sample: 480 x 300 and 160 x 100 keep its 8:5 shape, and the first
    // Blend area ends inside it, at 40 + 240 = 280 and 30 + 140 = 170. Empty words mean a call
    // without arguments, as for physicalram.
    static const std::vector<DemoEntry> entries = {
        // VokEffects
        {"invert",
         "InvertPicture",
         "Every colour byte v becomes 255 - v.",
         {"sample.bmp", "nil", "nil"}},
        {"invert-mask",
         "InvertPicture",
         "Inverted only where the mask is set.",
         {"sample.bmp", "mask.bmp", "nil"}},
        {"invert-1bit",
         "InvertPicture",
         "A 1-bit picture is inverted bit by bit.",
         {"mask.bmp", "nil", "nil"}},
        {"grayscale-0",
         "GrayScale",
         "Type 0: weighted luminance.",
         {"sample.bmp", "0", "nil", "nil"}},
        {"grayscale-2",
         "GrayScale",
         "Type 2: plain average of red, green and blue.",
         {"sample.bmp", "2", "nil", "nil"}},
        {"grayscale-mask",
         "GrayScale",
         "Type 0 where the mask is set.",
         {"sample.bmp", "0", "mask.bmp", "nil"}},
        {"brightness-up", "Brightness", "Brighter by 60.", {"sample.bmp", "60", "nil", "nil"}},
        {"brightness-down", "Brightness", "Darker by 60.", {"sample.bmp", "-60", "nil", "nil"}},
        {"contrast-up", "Contrast", "Contrast 50.", {"sample.bmp", "50", "nil", "nil"}},
        {"contrast-down", "Contrast", "Contrast -50.", {"sample.bmp", "-50", "nil", "nil"}},
        {"colorfilter",
         "ColorFilter",
         "Red +60, blue -60.",
         {"sample.bmp", "60", "0", "-60", "nil", "nil"}},
        {"blend",
         "Blend",
         "The overlay at half opacity over a 240 x 140 area at (40, 30).",
         {"sample.bmp", "overlay.bmp", "0.5", "nil", "40,30", "240,140", "nil"}},
        {"blend-mask",
         "Blend",
         "The whole overlay at 0.8 opacity where the mask is set.",
         {"sample.bmp", "overlay.bmp", "0.8", "mask.bmp", "nil", "nil", "nil"}},
        {"blend-30-offset-mask",
         "Blend",
         "The overlay at 30 % opacity over a 200 x 120 area at (60, 40), only where the mask is "
         "set.",
         {"sample.bmp", "overlay.bmp", "0.3", "mask.bmp", "60,40", "200,120", "nil"}},
        {"bits-24", "EnsurePictureBits", "Converted to 24 bits.", {"sample.bmp", "24"}},
        {"bits-1", "EnsurePictureBits", "Converted to 1 bit.", {"sample.bmp", "1"}},
        {"compatible",
         "EnsurePictureCompatible",
         "Made compatible with the host's drawing.",
         {"sample.bmp"}},
        {"bits-1-to-32", "EnsurePictureBits", "The 1-bit mask made 32-bit.", {"mask.bmp", "32"}},
        // VokEffects3
        {"motionblur",
         "MotionBlur",
         "Linear blur: 8 samples 2 pixels apart at 45 degrees.",
         {"sample.bmp", "8", "45", "2", "0", "nil", "nil"}},
        {"motionblur-spin",
         "MotionBlur",
         "Spin blur: 9 samples, each turned about 4.8 degrees around the centre.",
         {"sample.bmp", "9", "0", "2", "1", "nil", "nil"}},
        {"motionblur-zoom",
         "MotionBlur",
         "Zoom blur: 8 samples, each 3 percent nearer the centre.",
         {"sample.bmp", "8", "0", "3", "2", "nil", "nil"}},
        {"scale", "BilinearScale", "Scaled to 480 x 300.", {"sample.bmp", "480", "300", "nil"}},
        {"scale-down",
         "BilinearScale",
         "Scaled down to 160 x 100.",
         {"sample.bmp", "160", "100", "nil"}},
        {"stretch-horizontal",
         "StretchHorizontal",
         "Stretched to 480 pixels wide.",
         {"sample.bmp", "480", "nil"}},
        {"stretch-vertical",
         "StretchVertical",
         "Stretched to 300 pixels high.",
         {"sample.bmp", "300", "nil"}},
        // VokRotation
        {"rotate-30",
         "RotatePicture",
         "Turned by 30 degrees, bilinear, on a navy background.",
         {"sample.bmp", "30", "0x000080", "1", "nil"}},
        {"rotate-30-nearest",
         "RotatePicture",
         "Turned by 30 degrees, nearest pixel.",
         {"sample.bmp", "30", "0x000080", "0", "nil"}},
        {"rotate-90",
         "RotatePicture",
         "Turned by 90 degrees.",
         {"sample.bmp", "90", "0x000000", "0", "nil"}},
        {"rotate-180",
         "RotatePicture",
         "Turned by 180 degrees.",
         {"sample.bmp", "180", "0x000000", "0", "nil"}},
        {"rotate-270",
         "RotatePicture",
         "Turned by 270 degrees.",
         {"sample.bmp", "270", "0x000000", "0", "nil"}},
        {"flip-horizontal", "FlipHorizontal", "Mirrored left to right.", {"sample.bmp", "nil"}},
        {"flip-vertical", "FlipVertical", "Mirrored top to bottom.", {"sample.bmp", "nil"}},
        // VokVMFilters
        {"ntsc",
         "NTSCColorFilter",
         "Colours limited to the studio range of video.",
         {"sample.bmp", "nil", "nil"}},
        {"ntsc-mask",
         "NTSCColorFilter",
         "The same, where the mask is set.",
         {"sample.bmp", "mask.bmp", "nil"}},
        {"trim",
         "TrimPicture",
         "The white border trimmed away.",
         {"framed.bmp", "&hFFFFFF", "0", "nil"}},
        {"trim-margin",
         "TrimPicture",
         "Trimmed, keeping 8 pixels of border.",
         {"framed.bmp", "&hFFFFFF", "8", "nil"}},
        // VokTypes
        {"usescoretypes",
         "UsesCoreTypeClasses",
         "Marks a program as using Point, Rect and Handle; does nothing.",
         {}},
        // QelUsernamePlugin
        {"physicalram", "PhysicalRAMQel", "Total physical memory in bytes.", {}},
        {"logicalram", "LogicalRAMQel", "Total virtual address space of the process in bytes.", {}},
        {"username", "UsernameQel", "The user running the program.", {}},
        {"computername", "ComputernameQel", "The computer's name.", {}},
        {"osversion", "OSVersionStrQel", "Platform and version.", {}},
        {"osname", "OSNameQel", "Platform name.", {}},
    };
    return entries;
}

// Constructor arguments are whole numbers, in the order the constructor takes them. The Rect row
// has Right 5 below Left 10 and Bottom 1 below Top 20, so the page can tell a class that stores
// its edges as given from one that would sort them.
const std::vector<DemoClassEntry> &DemoClassEntries() {
    // The last member should name a property that is also in the list before it, as x and Left
    // are; otherwise the changed value would not be among the properties read.
    static const std::vector<DemoClassEntry> entries = {
        {"Point",
         "A point from x = 3, y = 4, and its clone with x changed.",
         {3, 4},
         {"x", "y"},
         "x"},
        {"Rect",
         "A rectangle from 10, 20, 5, 1, stored as given, and its clone with Left changed.",
         {10, 20, 5, 1},
         {"Left", "Top", "Right", "Bottom"},
         "Left"},
    };
    return entries;
}

// Control coordinates in March 2005 with the frame on (1 March is a
// Tuesday): the cell of column c, row r has its centre at
// (15 + 17 (c - 1), 40 + 18 (r - 1)); the year of the title lies around
// (80, 8), the next-month arrow at (128, 7).
const std::vector<DemoCalendarEntry> &DemoCalendarEntries() {
    // With Sunday in column 1, day d of March has the index d + 1, counted from 0. The 19th gives
    // 20 = 2 x 7 + 6, so row 3, column 7 and the point (15 + 102, 40 + 36) = (117, 76). In
    // calendar-clicks the arrow comes before the last clicks, so those fall in April, whose 1st is
    // a Friday: the 20th has index 24, row 4, column 4, at (66, 94). In March that point is the
    // 23rd, so the order of the options matters.
    static const std::vector<DemoCalendarEntry> entries = {
        {"calendar-today",
         "Today",
         "A new control: today's month with today selected, Sunday first, frame on, white "
         "background.",
         {}},
        {"calendar-limits",
         "Date limits",
         "MinDate 7 March and MaxDate 24 March: the days outside are grey and both month arrows "
         "are blocked; the selection moved from the 31st to the 24th. With the pointer over the "
         "year, the blocked year arrows are grey too.",
         {"--set", "MinDate=2005-03-07", "--set", "MaxDate=2005-03-24", "--move", "80,8"}},
        {"calendar-weekends",
         "Weekends disabled",
         "SundayEnabled and SaturdayEnabled false: weekend days are grey, and a click on "
         "Saturday the 19th asks QueryDayEnabled and does nothing else.",
         {"--set", "SundayEnabled=false", "--set", "SaturdayEnabled=false", "--click", "117,76"}},
        {"calendar-special",
         "Special and marked days",
         "Sundays special (SundaySpecial), 17 March special in every year (--special "
         "0000-03-17), the 9th and the 22nd marked with red lines (MarkStyle 0); the days of the "
         "neighbouring months are drawn, their Sundays in the special grey-red.",
         {"--set", "SundaySpecial=true", "--set", "DrawOutOfBounds=true", "--special", "0000-03-17",
          "--marked", "2005-03-09", "--marked", "2005-03-22", "--set", "MarkStyle=0"}},
        {"calendar-marked-bold",
         "Marked days in bold",
         "The same marked days with MarkStyle 1 (Bold): their numbers are bold.",
         {"--marked", "2005-03-09", "--marked", "2005-03-22", "--set", "MarkStyle=Bold"}},
        {"calendar-disabled",
         "Disabled",
         "A disabled control: no selection oval, numbers, arrows and title in grey.",
         {"--disabled"}},
        {"calendar-no-frame",
         "Without frame",
         "DrawFrame false: no sunken frame, the content starts at the corner.",
         {"--set", "DrawFrame=false"}},
        {"calendar-year-arrows",
         "Year arrows",
         "The pointer over the year shows the arrows that step it.",
         {"--move", "80,8"}},
        {"calendar-localised",
         "Localised",
         "AutoLocalize true under the German locale, the week starting on Monday: day initials "
         "and the month name come from the locale.",
         {"--set", "AutoLocalize=true", "--set", "FirstDayOfWeek=Monday"},
         true},
        {"calendar-clicks",
         "Clicks",
         "A click on the 15th selects it; the next-month arrow shows April, the 15th still "
         "selected; a click on the 20th selects it, and a second click 100 ms later is a double "
         "click.",
         {"--click", "49,76", "--click", "128,7", "--click", "66,94", "--wait", "100", "--click",
          "66,94"}},
    };
    return entries;
}

}  // namespace vok::cli
