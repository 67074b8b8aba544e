/*
 * Holds the dashboard's texts in a constant table and looks them up by number, and passes requests
 * for embedded files on to the resource lookup included above. The table serves two uses: display
 * texts for commands and report types, and the property names by which report values are found and
 * stored in style files. Neither function keeps any state.
 */
#include "dashboard/resources/DashboardStrings.h"

#include <utility>

#include "dashboard_resources_resources.h"

namespace {

// The texts with a colon are property names made of group and name, such as "General:Name". Code
// looks properties up by them and style files store them, so changing one here means that files
// saved earlier no longer match. Command texts hold two parts separated by a line break, which
// must stay: "Open an existing document" describes the command and "Open" is its tooltip title.
// Each id appears once.
constexpr std::pair<unsigned, const char16_t*> kStrings[] = {
    {124, u"Appearance:Background Type"},
    {125, u"Titles:Font Weight"},
    {126, u"Cells:Font Weight"},
    {127, u"Appearance:Rounded Corners"},
    {129, u"Appearance:Gradient Color"},
    {130, u"Labels:Font Color"},
    {131, u"Pies:3D Effect"},
    {132, u"Axis:Font"},
    {133, u"Bars:Bar Width"},
    {134, u"Bars:Titles Font"},
    {135, u"Chart:Size"},
    {136, u"Axis:Font Color"},
    {137, u"Bars:Titles Font Color"},
    {138, u"Bars:Color Palette"},
    {139, u"Bars:Gradient Color"},
    {140, u"Bars:Gradient Type"},
    {141, u"Bars:Border Color"},
    {142, u"Chart:Grid Color"},
    {143, u"Bars:Vertical Titles"},
    {144, u"Axis:Title"},
    {145, u"General:Image Filename"},
    {314, u"General:Report Type"},
    {315, u"General:Name"},
    {316, u"General:MDX Query"},
    {317, u"General:Cube Path"},
    {318, u"Titles:Font"},
    {319, u"Titles:Text Color"},
    {320, u"Titles:Background Color"},
    {321, u"Cells:Font"},
    {322, u"Cells:Text Color"},
    {323, u"Cells:Background Color"},
    {324, u"Cells:Padding"},
    {325, u"Border:Width"},
    {326, u"Border:Color"},
    {327, u"Appearance:Background Color"},
    {328, u"Appearance:Border Width"},
    {329, u"Appearance:Border Color"},
    {330, u"Appearance:Margin"},
    {331, u"Pies:Radius"},
    {332, u"Pies:Color Palette"},
    {333, u"Labels:Display Labels"},
    {334, u"Labels:Font"},
    {335, u"Labels:Leader Lines Length"},
    {336, u"Labels:Leader Lines Color"},
    {337, u"Legend:Display Legend"},
    {338, u"Legend:Font"},
    {339, u"Legend:Font Color"},
    {340, u"Legend:Background Color"},
    {341, u"General:Template"},
    {342, u"Portlet:Position In Dashboard"},
    {343, u"Portlet:Template"},
    {344, u"Titles:Font Size"},
    {345, u"Cells:Font Size"},
    {390, u"Table Report"},
    {391, u"Pie Report"},
    {392, u"Column Report"},
    {393, u"Bar Report"},
    {394, u"Line Report"},
    {395, u"Dashboard"},
    // Commands: the description, then the tooltip's title.
    {32771, u"Start Pelmaris Reader\nPelmaris Reader"},
    {32772, u"Save the look of the selected item as a style\nSave Style"},
    {32773, u"Apply a saved style to the selected item\nApply Style"},
    {32774, u"Paste the report copied in Pelmaris Reader\nPaste Report"},
    {32775, u"Render every report and the dashboard page\nRefresh All"},
    {32780, u"Manage the files embedded in the dashboard\nDependencies"},
    {32786, u"Send the dashboard by e-mail\nSend via Email"},
    {32788, u"Copy the dashboard to a folder\nCopy To Folder"},
    {32794, u"Edit the dashboard's variables\nVariables"},
    {32795, u"Upload the dashboard to an FTP server\nUpload via FTP"},
    {33000, u"Rename or delete saved styles\nOrganize Styles"},
    {33002, u"Publish the reports to a blog by e-mail\nPublish to Blogger"},
    {33041, u"More commands\nMore"},
    {57600, u"Create a new document\nNew"},
    {57601, u"Open an existing document\nOpen"},
    {57603, u"Save the active document\nSave"},
    {57604, u"Save the active document with a new name\nSave As"},
};

}  // namespace

CString LoadDashboardString(unsigned id) {
  // The search runs from the top and needs no sorting; were an id listed twice, the earlier entry
  // would win and the later one would never be found.
  for (const auto& [string_id, text] : kStrings) {
    // The text is returned whole, so for a command the caller gets both parts and has to split
    // them at the line break.
    if (string_id == id) return text;
  }
  // An unknown id is not an error: 128, for example, is not in the table and gives an empty
  // string. No entry has an empty text, so an empty result means the id is missing.
  return {};
}

std::span<const unsigned char> FindDashboardResource(const CString& name) {
  // Names match in any case. The span is a read-only view and hands over no ownership, so the
  // caller must not free the bytes.
  return dashboard_resources::FindIgnoringCase(name.ToUtf8());
}
