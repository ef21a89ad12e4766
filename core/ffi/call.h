// The guarded call: the core side of every working entry point. It takes over the argument
// buffers and handles, lifts the arguments in order, runs the body so that nothing escapes
// across the C interface, and reports the outcome in the call status. The argument buffers are
// released once lifted: a large argument is not held twice while the body runs. The lifted
// arguments last until the result is lowered, as a body may return a view of one of them.
//
//   extern "C" CoreBuffer ostrel_foo_fn_func_shout(CoreBuffer text, CoreCallStatus* status) {
//     return ffi::guarded<abi::foo::fn::shout>(status, [](std::string_view t) { return shout(t); },
//                                              text);
//   }
//
// A body of a declaration with a typed error returns ostrel::Result<T, E>; one without returns
// T itself. A method's body takes the object (T&) first.
#pragma once

#include <exception>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ffi/buffer.h"
#include "ffi/object.h"
#include "ffi/utf8.h"
#include "ffi/wire.h"
#include "ostrel_declare.h"
#include "result/result.h"

namespace ostrel::ffi {

// Thrown by an argument's converter when its failure is a typed error value. For a function
// whose typed error is E this ends the call with code 1 and the error; otherwise it is an
// ordinary conversion failure.
template <class E>
class TypedFailure : public ConvertError {
 public:
  TypedFailure(E error, std::string reason) : ConvertError(std::move(reason)), error(std::move(error)) {}
  E error;
};

// Objects of a class C: template <> struct ffi::Wire<abi::foo::widget> : ObjectWire<Widget> {};
template <class T>
struct ObjectWire {
  using object = T;
  using type = Ref<T>;
  static Ref<T> read(Reader& r) {
    Ref<T> ref = Ref<T>::adopt(r.integer<uint64_t>());
    if (!ref) throw ConvertError("null object handle");
    return ref;
  }
  static void write(Writer& w, const Ref<T>& ref) { w.integer<uint64_t>(ref.clone().release()); }
};

namespace detail {

struct ArgFailure {
  std::string message;
};
struct NeverThrown {};

template <class E>
struct TypedFailureOf {
  using type = TypedFailure<value_t<E>>;
};
template <>
struct TypedFailureOf<abi::NoError> {
  using type = NeverThrown;
};

// What the core holds of a C argument from the moment the call starts: buffers and object
// references are released at the end of the call whatever happens.
template <class Kind, class = void>
struct Owner {
  using type = OwnedBuffer;
  static type own(CoreBuffer b) { return OwnedBuffer(b); }
};
template <class Kind>
struct Owner<Kind, std::enable_if_t<abi::is_class_v<Kind>>> {
  using type = value_t<Kind>;
  static type own(uint64_t handle) { return type::adopt(handle); }
};
#define OSTREL_FFI_SCALAR_OWNER(K)            \
  template <>                                 \
  struct Owner<abi::K> {                      \
    using type = abi::c_type<abi::K>;         \
    static type own(type v) { return v; }     \
  };
OSTREL_FFI_SCALAR_OWNER(Bool)
OSTREL_FFI_SCALAR_OWNER(UInt8)
OSTREL_FFI_SCALAR_OWNER(Int32)
OSTREL_FFI_SCALAR_OWNER(UInt32)
OSTREL_FFI_SCALAR_OWNER(Int64)
OSTREL_FFI_SCALAR_OWNER(UInt64)
OSTREL_FFI_SCALAR_OWNER(Double)
#undef OSTREL_FFI_SCALAR_OWNER

// A top-level argument's value.
template <class Kind>
auto lift(typename Owner<Kind>::type& owned) {
  if constexpr (std::is_same_v<Kind, abi::Bool>) {
    return bool_from_byte(static_cast<uint8_t>(owned));
  } else if constexpr (std::is_arithmetic_v<typename Owner<Kind>::type>) {
    return owned;
  } else if constexpr (abi::is_class_v<Kind>) {
    if (!owned) throw ConvertError("null object handle");
    return std::move(owned);
  } else if constexpr (std::is_same_v<Kind, abi::String>) {
    if (auto fault = owned.fault()) throw ConvertError(*fault);
    std::string_view bytes(reinterpret_cast<const char*>(owned.data()), owned.size());
    if (auto error = utf8_error(bytes)) throw ConvertError(*error);
    return Text(std::move(owned));
  } else {
    if (auto fault = owned.fault()) throw ConvertError(*fault);
    Reader r(owned.data(), owned.size());
    auto value = r.get<Kind>();
    if (r.remaining() != 0)
      throw ConvertError("junk data left in buffer after lifting (count: " +
                         std::to_string(r.remaining()) + ")");
    return value;
  }
}

// A top-level result in its C form.
template <class Kind, class V>
abi::c_type<Kind> lower(V&& value) {
  if constexpr (std::is_same_v<Kind, abi::Bool>) {
    return value ? 1 : 0;
  } else if constexpr (abi::is_class_v<Kind>) {
    return value.release();
  } else if constexpr (std::is_arithmetic_v<abi::c_type<Kind>>) {
    return value;
  } else if constexpr (std::is_same_v<Kind, abi::String>) {
    std::string_view text(value);
    check_length(text.size());
    return buffer_copy(text.data(), text.size());
  } else {
    Writer w;
    w.put<Kind>(value);
    return w.finish();
  }
}

template <class Decl, class ArgDecl>
auto lift_arg(typename Owner<typename ArgDecl::type>::type& owned) {
  using Typed = typename TypedFailureOf<typename Decl::error>::type;
  try {
    return lift<typename ArgDecl::type>(owned);
  } catch (const ConvertError& e) {
    if constexpr (!std::is_same_v<Typed, NeverThrown>)
      if (dynamic_cast<const Typed*>(&e) != nullptr) throw;
    throw ArgFailure{"Failed to convert arg '" + std::string(ArgDecl::name) + "':\n" + e.what()};
  }
}

template <class Decl, class ArgList>
struct Args;
template <class Decl, class... A>
struct Args<Decl, abi::TypeList<A...>> {
  using Owners = std::tuple<typename Owner<typename A::type>::type...>;

  template <class... C>
  static Owners own(C... c) {
    return Owners{Owner<typename A::type>::own(c)...};
  }
  // Lifts in declaration order; stops at the first failure.
  static auto lift_all(Owners& owners) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return std::tuple<decltype(lift_arg<Decl, A>(std::get<I>(owners)))...>{
          lift_arg<Decl, A>(std::get<I>(owners))...};
    }(std::index_sequence_for<A...>{});
  }
};

template <class E, class V>
void set_error(CoreCallStatus* status, const V& error) {
  Writer w;
  w.put<E>(error);
  status->errorBuf = w.finish();
  status->code = OSTREL_CALL_ERROR;
}

template <class T>
struct IsResult : std::false_type {};
template <class T, class E>
struct IsResult<ostrel::Result<T, E>> : std::true_type {};

// Runs the body and lowers what it returns.
template <class Decl, class Invoke>
abi::c_type<typename Decl::result> finish(CoreCallStatus* status, Invoke&& invoke) {
  using R = typename Decl::result;
  using E = typename Decl::error;
  if constexpr (std::is_same_v<E, abi::NoError>) {
    if constexpr (std::is_same_v<R, abi::Nothing>) {
      invoke();
    } else {
      return lower<R>(invoke());
    }
  } else {
    auto result = invoke();
    static_assert(IsResult<decltype(result)>::value, "a body with a typed error returns Result<T, E>");
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(result.error())>, value_t<E>>,
                  "the body's error type does not match the declared error");
    if (!result.ok()) {
      set_error<E>(status, result.error());
      return abi::c_type<R>();
    }
    if constexpr (!std::is_same_v<R, abi::Nothing>) return lower<R>(std::move(result).value());
  }
}

}  // namespace detail

// The guarded call of one entry point: for a method the first C argument is the object's handle.
template <class Decl, class Body, class... C>
abi::c_type<typename Decl::result> guarded(CoreCallStatus* status, Body&& body, C... c) noexcept {
  using Typed = typename detail::TypedFailureOf<typename Decl::error>::type;
  using Zero = abi::c_type<typename Decl::result>;
  try {
    if constexpr (Decl::kind == abi::EntryKind::Method) {
      return [&](uint64_t self, auto... rest) -> Zero {
        using Object = typename Wire<typename Decl::object>::object;
        using A = detail::Args<Decl, typename Decl::args>;
        Ref<Object> ref = Ref<Object>::adopt(self);  // released when the call ends
        auto args = [&] {
          auto owners = A::own(rest...);
          if (!ref) throw detail::ArgFailure{"Failed to convert arg 'self':\nnull object handle"};
          return A::lift_all(owners);
        }();
        return detail::finish<Decl>(status, [&]() -> decltype(auto) {
          return std::apply([&](auto&&... a) -> decltype(auto) { return body(*ref, std::move(a)...); }, args);
        });
      }(c...);
    } else {
      using A = detail::Args<Decl, typename Decl::args>;
      auto args = [&] {
        auto owners = A::own(c...);
        return A::lift_all(owners);
      }();
      return detail::finish<Decl>(status, [&]() -> decltype(auto) {
        return std::apply([&](auto&&... a) -> decltype(auto) { return body(std::move(a)...); }, args);
      });
    }
  } catch (const detail::ArgFailure& f) {
    set_panic(status, f.message);
  } catch (const Typed& t) {
    if constexpr (!std::is_same_v<Typed, detail::NeverThrown>) {
      try {
        detail::set_error<typename Decl::error>(status, t.error);
      } catch (...) {
        set_panic(status, "Unknown panic!");
      }
    }
  } catch (const std::exception& e) {
    const char* what = e.what();
    set_panic(status, what != nullptr && *what != '\0' ? what : "Unknown panic!");
  } catch (...) {
    set_panic(status, "Unknown panic!");
  }
  return Zero();
}

// A top-level text argument of library L as it reaches the guarded call; a library that reads
// text more leniently than the shared reader specialises it.
template <class L>
inline CoreBuffer incoming_text(CoreBuffer buf) noexcept {
  return buf;
}

// The bodies of the clone and free entry points of class T.
template <class T>
uint64_t clone_handle(uint64_t handle, CoreCallStatus* status) noexcept {
  if (handle == 0) {
    set_panic(status, "null object handle");
    return 0;
  }
  Ref<T> ref = Ref<T>::adopt(handle);
  Ref<T> copy = ref.clone();
  ref.release();  // the caller keeps its own reference
  return copy.release();
}

template <class T>
void free_handle(uint64_t handle, CoreCallStatus* status) noexcept {
  if (handle == 0) {
    set_panic(status, "null object handle");
    return;
  }
  Ref<T>::adopt(handle);  // dropped at once
}

}  // namespace ostrel::ffi
