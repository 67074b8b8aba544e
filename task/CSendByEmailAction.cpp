#include "task/CSendByEmailAction.h"

CString CSendByEmailAction::GetName() const {
  return blogger ? u"Publish Dashboard To Blogger" : u"Send Dashboard by Email";
}

void CSendByEmailAction::SerializeFields(CArchive& ar, std::uint32_t version) {
  CTaskAction::SerializeFields(ar, version);
  if (ar.IsStoring()) {
    ar << blogger << subject << from << replyTo << to << sendMethod << server << username << password << port << ssl
       << noAuthentication;
  } else {
    ar >> blogger >> subject >> from >> replyTo >> to >> sendMethod >> server >> username >> password >> port >> ssl >>
        noAuthentication;
  }
}
