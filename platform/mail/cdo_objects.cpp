#include "platform/mail/cdo_objects.h"

#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/mail/smtp_client.h"
#include "platform/script/object_registry.h"
#include "platform/script/value_ops.h"

namespace pelmaris::mail {
namespace {

using core::DispatchError;
using core::MemberTable;
using core::Variant;
using Args = std::span<Variant>;

constexpr std::int32_t kTransportFailed = static_cast<std::int32_t>(0x80040213u);
constexpr char16_t kConfigNamespace[] = u"http://schemas.microsoft.com/cdo/configuration/";
constexpr char16_t kContentIdField[] = u"urn:schemas:mailheader:content-id";
constexpr char16_t kContentLocationField[] = u"urn:schemas:mailheader:content-location";
constexpr int kReferenceTypeName = 1;

std::string Utf8(const Variant& value) { return script::ToStrOrEmpty(script::DefaultValue(value)).ToUtf8(); }

class FieldsObject : public core::DispatchObject<FieldsObject> {
 public:
  CString TypeName() const override { return u"Fields"; }
  static const MemberTable<FieldsObject>& Members() {
    static const auto table = MemberTable<FieldsObject>()
        .Property(u"Item",
                  [](FieldsObject& self, Args args) {
                    core::RequireArgs(args, 1, 1);
                    return self.Get(script::ToStr(script::DefaultValue(args[0])).Str());
                  },
                  [](FieldsObject& self, Args args, const Variant& value) {
                    core::RequireArgs(args, 1, 1);
                    self.values_[core::FoldMemberName(script::ToStr(script::DefaultValue(args[0])).Str())] =
                        script::DefaultValue(value);
                  })
        .Default(u"Item")
        .Method(u"Update", [](FieldsObject&, Args) { return Variant(); })
        .Method(u"Resync", [](FieldsObject&, Args) { return Variant(); })
        .Property(u"Count", [](FieldsObject& self, Args) { return Variant(static_cast<int>(self.values_.size())); });
    return table;
  }

  Variant Get(std::u16string_view name) const {
    const auto found = values_.find(core::FoldMemberName(name));
    return found == values_.end() ? Variant() : found->second;
  }
  std::string Text(std::u16string_view name) const { return Utf8(Get(name)); }

  // `x.Fields` is the collection; `x.Fields(key)` reads the item, as the collection's default
  // member would.
  static Variant CollectionOrItem(const std::shared_ptr<FieldsObject>& fields, Args args) {
    core::RequireArgs(args, 0, 1);
    if (args.empty()) return Variant(std::static_pointer_cast<core::Dispatch>(fields));
    return fields->Get(script::ToStr(script::DefaultValue(args[0])).Str());
  }

 private:
  std::map<std::u16string, Variant> values_;
};

class ConfigurationObject : public core::DispatchObject<ConfigurationObject> {
 public:
  CString TypeName() const override { return u"IConfiguration"; }
  static const MemberTable<ConfigurationObject>& Members() {
    static const auto table = MemberTable<ConfigurationObject>()
        .Property(u"Fields", [](ConfigurationObject& self, Args args) { return FieldsObject::CollectionOrItem(self.fields_, args); })
        .Method(u"Load", [](ConfigurationObject&, Args) { return Variant(); });
    return table;
  }

  Variant Field(std::u16string_view leaf) const { return fields_->Get(std::u16string(kConfigNamespace) + std::u16string(leaf)); }

  SmtpSettings Settings() const {
    const Variant using_value = Field(u"sendusing");
    if (!using_value.IsEmpty() && script::ToLong(using_value) != 2) {
      throw DispatchError(kTransportFailed, u"Only sending through an SMTP server (sendusing 2) is available.", u"CDO.Message.1");
    }
    SmtpSettings settings;
    settings.server = Utf8(Field(u"smtpserver"));
    const Variant port = Field(u"smtpserverport");
    settings.port = port.IsEmpty() ? 25 : script::ToLong(port);
    const Variant ssl = Field(u"smtpusessl");
    settings.use_ssl = !ssl.IsEmpty() && script::ToBool(ssl);
    const Variant authenticate = Field(u"smtpauthenticate");
    settings.authenticate = !authenticate.IsEmpty() && script::ToLong(authenticate) != 0;
    settings.user = Utf8(Field(u"sendusername"));
    settings.password = Utf8(Field(u"sendpassword"));
    if (const Variant timeout = Field(u"smtpconnectiontimeout"); !timeout.IsEmpty()) settings.timeout_seconds = script::ToLong(timeout);
    return settings;
  }

 private:
  std::shared_ptr<FieldsObject> fields_ = std::make_shared<FieldsObject>();
};

class BodyPartObject : public core::DispatchObject<BodyPartObject> {
 public:
  explicit BodyPartObject(BodyPart part) : part_(std::move(part)) {}
  CString TypeName() const override { return u"IBodyPart"; }
  static const MemberTable<BodyPartObject>& Members() {
    static const auto table = MemberTable<BodyPartObject>()
        .Property(u"Fields", [](BodyPartObject& self, Args args) { return FieldsObject::CollectionOrItem(self.fields_, args); })
        .Property(u"ContentMediaType", [](BodyPartObject& self, Args) { return Variant(CString(self.part_.content_type)); },
                  [](BodyPartObject& self, Args, const Variant& value) { self.part_.content_type = Utf8(value); });
    return table;
  }

  // The part as it is sent: header fields set by the script win over the defaults.
  BodyPart Part() const {
    BodyPart part = part_;
    std::string id = fields_->Text(kContentIdField);
    if (!id.empty()) {
      if (id.front() == '<' && id.back() == '>') id = id.substr(1, id.size() - 2);
      part.content_id = id;
    }
    if (const std::string location = fields_->Text(kContentLocationField); !location.empty()) part.content_location = location;
    return part;
  }

 private:
  BodyPart part_;
  std::shared_ptr<FieldsObject> fields_ = std::make_shared<FieldsObject>();
};

std::string PathOfUrl(const std::string& url) {
  static const std::string kFileScheme = "file://";
  if (url.compare(0, kFileScheme.size(), kFileScheme) == 0) return url.substr(kFileScheme.size());
  return url;
}

// A backslash is part of a Linux file name ("a\\b.txt"), not a folder separator.
std::string FileName(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

BodyPart ReadPart(const std::string& url) {
  const std::string path = PathOfUrl(url);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DispatchError(core::dispatch_errors::kInvalidCall, CString("Could not read the file " + path), u"CDO.Message.1");
  BodyPart part;
  part.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  part.file_name = FileName(path);
  part.content_type = ContentTypeForName(part.file_name);
  return part;
}

class MessageObject : public core::DispatchObject<MessageObject> {
 public:
  CString TypeName() const override { return u"IMessage"; }
  static const MemberTable<MessageObject>& Members() {
    static const auto table = MemberTable<MessageObject>()
        .Property(u"From", Text(&MailMessage::from), SetText(&MailMessage::from))
        .Property(u"ReplyTo", Text(&MailMessage::reply_to), SetText(&MailMessage::reply_to))
        .Property(u"To", Text(&MailMessage::to), SetText(&MailMessage::to))
        .Property(u"Cc", Text(&MailMessage::cc), SetText(&MailMessage::cc))
        .Property(u"Bcc", Text(&MailMessage::bcc), SetText(&MailMessage::bcc))
        .Property(u"Subject", Text(&MailMessage::subject), SetText(&MailMessage::subject))
        .Property(u"HTMLBody", Text(&MailMessage::html_body), SetText(&MailMessage::html_body))
        .Property(u"TextBody", Text(&MailMessage::text_body), SetText(&MailMessage::text_body))
        .Property(u"MimeFormatted", [](MessageObject&, Args) { return Variant(true); },
                  [](MessageObject&, Args, const Variant&) {})
        .Property(u"Configuration",
                  [](MessageObject& self, Args) { return Variant(std::static_pointer_cast<core::Dispatch>(self.configuration_)); },
                  [](MessageObject& self, Args, const Variant& value) { self.SetConfiguration(value); })
        .Method(u"AddRelatedBodyPart", [](MessageObject& self, Args args) { return self.AddRelated(args); })
        .Method(u"AddAttachment", [](MessageObject& self, Args args) { return self.AddAttachment(args); })
        .Method(u"Send", [](MessageObject& self, Args) {
          self.Send();
          return Variant();
        });
    return table;
  }

 private:
  using Getter = MemberTable<MessageObject>::Getter;
  using Setter = MemberTable<MessageObject>::Setter;
  static Getter Text(std::string MailMessage::*field) {
    return [field](MessageObject& self, Args) { return Variant(CString(self.message_.*field)); };
  }
  static Setter SetText(std::string MailMessage::*field) {
    return [field](MessageObject& self, Args, const Variant& value) { self.message_.*field = Utf8(value); };
  }

  void SetConfiguration(const Variant& value) {
    auto configuration = value.IsObject() ? std::dynamic_pointer_cast<ConfigurationObject>(value.GetObject()) : nullptr;
    if (!configuration) throw DispatchError(core::dispatch_errors::kTypeMismatch, u"Type mismatch");
    configuration_ = std::move(configuration);
  }

  Variant AddRelated(Args args) {
    core::RequireArgs(args, 2, 3);
    BodyPart part = ReadPart(Utf8(args[0]));
    const std::string reference = Utf8(args[1]);
    const int type = args.size() > 2 && !args[2].IsMissing() ? script::ToLong(script::DefaultValue(args[2])) : 0;
    (type == kReferenceTypeName ? part.content_location : part.content_id) = reference;
    part.file_name.clear();
    auto object = std::make_shared<BodyPartObject>(std::move(part));
    related_.push_back(object);
    return Variant(std::static_pointer_cast<core::Dispatch>(object));
  }

  Variant AddAttachment(Args args) {
    core::RequireArgs(args, 1, 3);
    auto object = std::make_shared<BodyPartObject>(ReadPart(Utf8(args[0])));
    attachments_.push_back(object);
    return Variant(std::static_pointer_cast<core::Dispatch>(object));
  }

  void Send() {
    MailMessage message = message_;
    for (const auto& part : related_) message.related.push_back(part->Part());
    for (const auto& part : attachments_) message.attachments.push_back(part->Part());
    try {
      SendMail(configuration_->Settings(), message);
    } catch (const MailError& error) {
      throw DispatchError(kTransportFailed, CString(std::string(error.what())), u"CDO.Message.1");
    }
  }

  MailMessage message_;
  std::shared_ptr<ConfigurationObject> configuration_ = std::make_shared<ConfigurationObject>();
  std::vector<std::shared_ptr<BodyPartObject>> related_;
  std::vector<std::shared_ptr<BodyPartObject>> attachments_;
};

}  // namespace

void RegisterScriptObjects() {
  static std::once_flag once;
  std::call_once(once, [] {
    script::RegisterProgId(u"CDO.Message", [] { return std::make_shared<MessageObject>(); });
    script::RegisterProgId(u"CDO.Configuration", [] { return std::make_shared<ConfigurationObject>(); });
  });
}

}  // namespace pelmaris::mail
