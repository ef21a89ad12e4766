// Host wrappers of entry points: lowering arguments, lifting results, object handles.
//
//   std::string shout(std::string_view text) { return call<abi::foo::fn::shout>(text); }
//   uint32_t Widget::size() const { return callMethod<abi::foo::method::widget_size>(*this); }
//
// A declaration without a typed error stops the process on any failure; one with a typed
// error raises it (as its host value) or a BindingInternalError to the caller.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "OstrelBinding/binding.h"
#include "OstrelBinding/wire.h"

namespace ostrel::binding {

// A host object over one reference to a core object of class Tag (an abi class tag).
template <class Tag>
class CoreObject {
 public:
  struct NoHandle {};

  // Adopts the handle and the one reference that comes with it.
  explicit CoreObject(uint64_t handle) noexcept : handle_(handle) {}
  // An object with no core object behind it; never passed to the core.
  explicit CoreObject(NoHandle) noexcept : handle_(0) {}
  CoreObject(const CoreObject&) = delete;
  CoreObject& operator=(const CoreObject&) = delete;

  virtual ~CoreObject() {
    if (handle_ == 0) return;
    infallible([&] {
      makeCoreCall(bindingOf<typename Tag::library>(),
                   [&](CoreCallStatus* s) { abi::Entry<Tag>::free(handle_, s); });
    });
  }

  uint64_t handle() const { return handle_; }

  // One more reference for a call to take over.
  virtual uint64_t cloneHandle() const {
    return infallible([&] {
      if (handle_ == 0) throw BindingInternalError(BindingInternalError::Kind::unexpectedStaleHandle);
      return makeCoreCall(bindingOf<typename Tag::library>(),
                          [&](CoreCallStatus* s) { return abi::Entry<Tag>::clone(handle_, s); });
    });
  }

 private:
  const uint64_t handle_;
};

// The host value of a class: template <> struct Wire<abi::foo::widget> : ObjectWire<Widget> {};
template <class Host>
struct ObjectWire {
  using type = std::shared_ptr<Host>;
  static type adopt(uint64_t handle) { return std::make_shared<Host>(handle); }
  static type read(Reader& r) { return adopt(r.readInt<uint64_t>()); }
  static void write(Writer& w, const type& object) { w.writeInt<uint64_t>(object->cloneHandle()); }
};

namespace detail {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

// A live object, passed by reference or by shared_ptr.
template <class V>
bool isLive(const V& v) {
  if constexpr (IsSharedPtr<V>::value)
    return v != nullptr && v->handle() != 0;
  else
    return v.handle() != 0;
}

template <class V>
const auto& objectOf(const V& v) {
  if constexpr (IsSharedPtr<V>::value)
    return *v;
  else
    return v;
}

}  // namespace detail

// A top-level result or error in its host form; a buffer is released in every case.
template <class Kind>
HostValue<Kind> lift(const Binding& b, abi::c_type<Kind> raw) {
  if constexpr (std::is_same_v<Kind, abi::Bool>) {
    return raw != 0;
  } else if constexpr (abi::is_class_v<Kind>) {
    return Wire<Kind>::adopt(raw);
  } else if constexpr (std::is_arithmetic_v<abi::c_type<Kind>>) {
    return raw;
  } else {
    if (raw.data == nullptr && raw.len != 0)
      throw BindingInternalError(BindingInternalError::Kind::unexpectedNullPointer);
    struct Release {
      const Binding& b;
      CoreBuffer buf;
      ~Release() { freeBuffer(b, buf); }
    } release{b, raw};
    const auto len = static_cast<std::size_t>(raw.len);
    if constexpr (std::is_same_v<Kind, abi::String>) {
      return decodeUtf8Lossy(raw.data, len);
    } else {
      Reader r(raw.data, len);
      auto value = r.get<Kind>();
      if (r.remaining() != 0) throw BindingInternalError(BindingInternalError::Kind::incompleteData);
      return value;
    }
  }
}

// A top-level argument in its C form. Buffers come from the library's buffer_from_bytes.
template <class Kind, class V>
abi::c_type<Kind> lower(const Binding& b, const V& value) {
  if constexpr (std::is_same_v<Kind, abi::Bool>) {
    return value ? 1 : 0;
  } else if constexpr (abi::is_class_v<Kind>) {
    return detail::objectOf(value).cloneHandle();
  } else if constexpr (std::is_arithmetic_v<abi::c_type<Kind>>) {
    return value;
  } else if constexpr (std::is_same_v<Kind, abi::String>) {
    const std::string_view text(value);
    return bufferFromBytes(b, text.data(), text.size());
  } else {
    return infallible([&] {
      Writer w;
      w.put<Kind>(value);
      return bufferFromBytes(b, w.bytes().data(), w.bytes().size());
    });
  }
}

namespace detail {

template <class ArgList>
struct Lowering;
template <class... A>
struct Lowering<abi::TypeList<A...>> {
  // Refuses stale objects before any argument is handed to the core.
  template <class... V>
  static void requireLive(const V&... values) {
    static_assert(sizeof...(V) == sizeof...(A), "argument count does not match the declaration");
    (
        [&] {
          if constexpr (abi::is_class_v<typename A::type>)
            if (!isLive(values)) throw BindingInternalError(BindingInternalError::Kind::unexpectedStaleHandle);
        }(),
        ...);
  }
  // In declaration order.
  template <class... V>
  static auto lowerAll(const Binding& b, const V&... values) {
    return std::tuple<abi::c_type<typename A::type>...>{lower<typename A::type>(b, values)...};
  }
};

template <class Decl, class Enter>
auto finishCall(const Binding& b, Enter&& enter) {
  using R = typename Decl::result;
  if constexpr (std::is_same_v<R, abi::Nothing>)
    makeCoreCall<typename Decl::error>(b, enter);
  else
    return lift<R>(b, makeCoreCall<typename Decl::error>(b, enter));
}

template <class Decl, class F>
auto withPolicy(F&& f) {
  if constexpr (std::is_same_v<typename Decl::error, abi::NoError>)
    return infallible(f);
  else
    return f();
}

}  // namespace detail

// Calls the free function or constructor Decl.
template <class Decl, class... V>
auto call(const V&... args) {
  static_assert(Decl::kind != abi::EntryKind::Method, "use callMethod");
  const Binding& b = bindingOf<typename Decl::library>();
  return detail::withPolicy<Decl>([&] {
    return detail::finishCall<Decl>(b, [&](CoreCallStatus* s) {
      using Args = detail::Lowering<typename Decl::args>;
      Args::requireLive(args...);
      auto lowered = Args::lowerAll(b, args...);
      return std::apply([&](auto... c) { return abi::Entry<Decl>::call(c..., s); }, lowered);
    });
  });
}

// Calls the method Decl on a fresh clone of self's handle.
template <class Decl, class Self, class... V>
auto callMethod(const Self& self, const V&... args) {
  static_assert(Decl::kind == abi::EntryKind::Method, "use call");
  const Binding& b = bindingOf<typename Decl::library>();
  return detail::withPolicy<Decl>([&] {
    return detail::finishCall<Decl>(b, [&](CoreCallStatus* s) {
      using Args = detail::Lowering<typename Decl::args>;
      if (self.handle() == 0) throw BindingInternalError(BindingInternalError::Kind::unexpectedStaleHandle);
      Args::requireLive(args...);
      const uint64_t handle = self.cloneHandle();
      auto lowered = Args::lowerAll(b, args...);
      return std::apply([&](auto... c) { return abi::Entry<Decl>::call(handle, c..., s); }, lowered);
    });
  });
}

}  // namespace ostrel::binding
