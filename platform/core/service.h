#pragma once
// One thing a program does for its logic that depends on how the program runs (a window to ask
// the user, a clipboard, a wait dialog). The program fills each at start-up; calling one that
// the running mode does not provide is a programming error and says which one.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace pelmaris::core {

class MissingService : public std::logic_error {
 public:
  explicit MissingService(const std::string& name)
      : std::logic_error("The service \"" + name + "\" is not provided in this mode") {}
};

template <class Signature>
class Service;

template <class R, class... Args>
class Service<R(Args...)> {
 public:
  explicit Service(const char* name) : name_(name) {}

  Service& operator=(std::function<R(Args...)> function) {
    function_ = std::move(function);
    return *this;
  }

  R operator()(Args... args) const {
    if (!function_) throw MissingService(name_);
    return function_(std::forward<Args>(args)...);
  }

  bool Provided() const { return static_cast<bool>(function_); }
  const char* Name() const { return name_; }

 private:
  const char* name_;
  std::function<R(Args...)> function_;
};

// The names of those services nobody provided, in the order given.
template <class... Services>
std::vector<std::string> MissingServices(const Services&... services) {
  std::vector<std::string> missing;
  ((services.Provided() ? void() : void(missing.emplace_back(services.Name()))), ...);
  return missing;
}

// Whether a services class holds exactly count services and nothing else. Asserted beside each
// class's list of its services with the count that list names, it stops the build when a
// service is added to the class and the count is not raised with the list.
template <class Holder>
constexpr bool HoldsServices(std::size_t count) {
  return sizeof(Holder) == count * sizeof(Service<void()>);
}

}  // namespace pelmaris::core
