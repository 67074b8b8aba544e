#pragma once
// The distinct error descriptions of failed trial statements, in the order they first
// occurred, and the message that names the table they were about.
#include "platform/core/cstring.h"

class CTrialErrors {
 public:
  // Adds the description unless the collection already holds it as a piece of its text.
  void Add(const CString& description);
  const CString& GetText() const { return m_strText; }
  // "Cannot add table <table>" and, after a blank line, the descriptions.
  CString CannotAddMessage(const CString& table_name) const;

 private:
  CString m_strText;
};

// True when the name may stand in a statement without any quoting: letters (also beyond
// ASCII), digits and "_", "$", "#", "@". An empty name is plain.
bool IsPlainIdentifier(const CString& name);
