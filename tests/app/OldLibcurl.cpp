// A stand-in for a libcurl older than the HTTP client works with (7.79.1), put in the real
// one's place by its soname through LD_LIBRARY_PATH. It has every function the client binds;
// of them only the version is ever asked for.
extern "C" {

// The leading members of libcurl's curl_version_info_data, whose layout is kept across versions.
struct OldVersionInfo {
    int age;
    const char* version;
    unsigned int versionNumber;
};

const OldVersionInfo* curl_version_info(int) {
    static const OldVersionInfo info{9, "7.79.1", 0x074f01};
    return &info;
}

#define STAGE_OLD_CURL_STUB(name) \
    int name() { return 0; }
STAGE_OLD_CURL_STUB(curl_global_init)
STAGE_OLD_CURL_STUB(curl_easy_init)
STAGE_OLD_CURL_STUB(curl_easy_setopt)
STAGE_OLD_CURL_STUB(curl_easy_getinfo)
STAGE_OLD_CURL_STUB(curl_easy_perform)
STAGE_OLD_CURL_STUB(curl_easy_cleanup)
STAGE_OLD_CURL_STUB(curl_easy_strerror)
STAGE_OLD_CURL_STUB(curl_slist_append)
STAGE_OLD_CURL_STUB(curl_slist_free_all)
STAGE_OLD_CURL_STUB(curl_free)
STAGE_OLD_CURL_STUB(curl_url)
STAGE_OLD_CURL_STUB(curl_url_set)
STAGE_OLD_CURL_STUB(curl_url_get)
STAGE_OLD_CURL_STUB(curl_url_cleanup)
STAGE_OLD_CURL_STUB(curl_multi_init)
STAGE_OLD_CURL_STUB(curl_multi_add_handle)
STAGE_OLD_CURL_STUB(curl_multi_remove_handle)
STAGE_OLD_CURL_STUB(curl_multi_perform)
STAGE_OLD_CURL_STUB(curl_multi_poll)
STAGE_OLD_CURL_STUB(curl_multi_wakeup)
STAGE_OLD_CURL_STUB(curl_multi_info_read)
STAGE_OLD_CURL_STUB(curl_multi_cleanup)
}
