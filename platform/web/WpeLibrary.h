// The web engine's libraries, loaded when the first page is made and not before: linked into
// the executable, they would be loaded (a hundred libraries with their initialisers) by every
// run, pages or not. Each function the engine's code calls is looked up once; the list below
// is the one place that names them.
#pragma once

#include <wayland-server.h>
#include <wpe/fdo.h>
#include <wpe/unstable/fdo-shm.h>
#include <wpe/webkit.h>

namespace platform::web {

// Each entry is one C function of GLib, JavaScriptCore, WebKit, Wayland or WPE, by its exact
// global name. The macro applies whatever one-argument macro it is given as X to every entry, so a
// single list can yield one field per function and anything else spelled out per name. To add a
// function, add an X line. Every line but the last ends in a backslash, so an entry added at the
// end must move it. Names must be distinct, since each becomes a member, and must be declared by
// the headers included above, or the decltype below does not compile.
#define STAGE_WPE_FUNCTIONS(X)                                             \
    X(g_cancellable_cancel)                                                \
    X(g_cancellable_new)                                                   \
    X(g_error_free)                                                        \
    X(g_error_matches)                                                     \
    X(g_free)                                                              \
    X(g_main_context_iteration)                                            \
    X(g_object_new)                                                        \
    X(g_object_unref)                                                      \
    X(g_signal_connect_data)                                               \
    X(g_signal_handlers_disconnect_matched)                                \
    X(g_utf8_find_next_char)                                               \
    X(g_utf8_get_char_validated)                                           \
    X(jsc_value_is_string)                                                 \
    X(jsc_value_is_undefined)                                              \
    X(jsc_value_to_json)                                                   \
    X(jsc_value_to_string)                                                 \
    X(webkit_back_forward_list_get_back_item)                              \
    X(webkit_back_forward_list_get_forward_item)                           \
    X(webkit_back_forward_list_item_get_uri)                               \
    X(webkit_javascript_result_get_js_value)                               \
    X(webkit_javascript_result_unref)                                      \
    X(webkit_navigation_action_get_request)                                \
    X(webkit_navigation_policy_decision_get_navigation_action)             \
    X(webkit_network_error_quark)                                          \
    X(webkit_policy_decision_ignore)                                       \
    X(webkit_policy_decision_use)                                          \
    X(webkit_response_policy_decision_is_mime_type_supported)             \
    X(webkit_uri_request_get_http_method)                                  \
    X(webkit_uri_request_get_uri)                                          \
    X(webkit_user_content_manager_add_script)                              \
    X(webkit_user_content_manager_new)                                     \
    X(webkit_user_content_manager_register_script_message_handler_in_world) \
    X(webkit_user_script_new)                                              \
    X(webkit_user_script_new_for_world)                                    \
    X(webkit_user_script_unref)                                            \
    X(webkit_web_view_backend_new)                                         \
    X(webkit_web_view_can_go_back)                                         \
    X(webkit_web_view_can_go_forward)                                      \
    X(webkit_web_view_can_execute_editing_command)                         \
    X(webkit_web_view_can_execute_editing_command_finish)                  \
    X(webkit_web_view_execute_editing_command_with_argument)               \
    X(webkit_web_view_get_back_forward_list)                               \
    X(webkit_web_view_get_estimated_load_progress)                         \
    X(webkit_web_view_get_type)                                            \
    X(webkit_web_view_get_uri)                                             \
    X(webkit_web_view_go_back)                                             \
    X(webkit_web_view_go_forward)                                          \
    X(webkit_web_view_is_loading)                                          \
    X(webkit_web_view_load_html)                                           \
    X(webkit_web_view_load_uri)                                            \
    X(webkit_web_view_reload)                                              \
    X(webkit_web_view_run_javascript)                                      \
    X(webkit_web_view_run_javascript_finish)                               \
    X(webkit_web_view_stop_loading)                                        \
    X(webkit_web_view_terminate_web_process)                               \
    X(wl_shm_buffer_begin_access)                                          \
    X(wl_shm_buffer_end_access)                                            \
    X(wl_shm_buffer_get_data)                                              \
    X(wl_shm_buffer_get_format)                                            \
    X(wl_shm_buffer_get_height)                                            \
    X(wl_shm_buffer_get_stride)                                            \
    X(wl_shm_buffer_get_width)                                             \
    X(wpe_fdo_initialize_shm)                                              \
    X(wpe_fdo_shm_exported_buffer_get_shm_buffer)                          \
    X(wpe_loader_init)                                                     \
    X(wpe_pasteboard_get_singleton)                                        \
    X(wpe_pasteboard_get_string)                                           \
    X(wpe_pasteboard_string_free)                                          \
    X(wpe_pasteboard_write)                                                \
    X(wpe_unicode_to_key_code)                                             \
    X(wpe_view_backend_add_activity_state)                                 \
    X(wpe_view_backend_dispatch_keyboard_event)                            \
    X(wpe_view_backend_dispatch_pointer_event)                             \
    X(wpe_view_backend_dispatch_set_device_scale_factor)                   \
    X(wpe_view_backend_dispatch_set_size)                                  \
    X(wpe_view_backend_exportable_fdo_create)                              \
    X(wpe_view_backend_exportable_fdo_destroy)                             \
    X(wpe_view_backend_exportable_fdo_dispatch_frame_complete)             \
    X(wpe_view_backend_exportable_fdo_dispatch_release_shm_exported_buffer) \
    X(wpe_view_backend_exportable_fdo_get_view_backend)                    \
    X(wpe_view_backend_set_backend_client)                                 \
    X(wpe_view_backend_set_input_client)

// A table of function pointers, one field per entry of the list above. Each field is named exactly
// as the function it points to and typed from that function's declaration. A call through wpe(),
// such as wpe().g_free(text), therefore takes the same arguments and returns the same type as the
// direct call. Every field starts null, and a table handed out by load() is const, so callers
// cannot change its pointers. Calling through a field that is still null dereferences a null
// pointer, so wpe() is for use only after load() succeeded.
struct WpeLibrary {
// For g_free this expands to decltype(&::g_free) g_free = nullptr;, a member of type void
// (*)(gpointer) named g_free. The leading :: makes the name resolve to the global function
// declared by the headers, not to the member being declared under the same name. Taking its
// address gives a pointer type whose signature follows the header, so a changed declaration
// changes the field with it.
#define STAGE_WPE_FUNCTION_POINTER(name) decltype(&::name) name = nullptr;
    // Expands the list once with the macro just defined, producing the fields in the list's order.
    // The macro is undefined right after, so its name is free again and nothing that includes this
    // header sees it.
    STAGE_WPE_FUNCTIONS(STAGE_WPE_FUNCTION_POINTER)
#undef STAGE_WPE_FUNCTION_POINTER

    // Loads the libraries and looks every function up, once; null (with a console line
    // naming what is missing) when that fails.
    static const WpeLibrary* load();
};

// The loaded library; only after load() succeeded.
const WpeLibrary& wpe();

}  // namespace platform::web
