/*
 * Keeps one replaceable hook for each editor and forwards the run calls to it.
 */
#include "dashboard/shell/PropertyEditorHooks.h"

#include <utility>

namespace {
MdxEditorHook& MdxHook() {
  static MdxEditorHook hook;
  return hook;
}
HtmlEditorHook& HtmlHook() {
  static HtmlEditorHook hook;
  return hook;
}
}  // namespace

void SetMdxEditorHook(MdxEditorHook hook) { MdxHook() = std::move(hook); }
void SetHtmlEditorHook(HtmlEditorHook hook) { HtmlHook() = std::move(hook); }

// Calling an empty std::function throws, so the hook is tested first.
bool RunMdxEditor(const CString& cube_path, CString& query) { return MdxHook() && MdxHook()(cube_path, query); }
bool RunHtmlEditor(CString& template_text) { return HtmlHook() && HtmlHook()(template_text); }
