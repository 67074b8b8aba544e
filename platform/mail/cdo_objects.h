#pragma once
// CDO.Message and CDO.Configuration for scripts, over the mail message and the SMTP client.
namespace pelmaris::mail {

// Registers the ProgIDs with the script host; safe to call more than once.
void RegisterScriptObjects();

}  // namespace pelmaris::mail
