/*
 * Wraps an expat parser so that callers receive element starts, ends and text through the onStart,
 * onEnd and onText callbacks while feeding bytes in chunks. Each expat handler goes through Impl,
 * which skips calls once a failure is recorded, captures any exception a callback throws and stops
 * the parser. feed then rethrows that exception to the caller. A document that declares a DTD or
 * entities is refused with an ImportError, and XML that expat rejects becomes an ImportError
 * naming the part and line.
 */
#include "importer/xml_stream.h"

#include <expat.h>

#include <exception>

namespace vexa::importer {

struct XmlStream::Impl {
    XML_Parser parser = nullptr;
    XmlStream* owner = nullptr;
    std::string what;
    std::exception_ptr failure;
    bool refused = false;
    Attributes attributes;  // reused from element to element: no allocation per cell

    // Only the first exception is kept; any later one from the same feed is dropped.
    void stop(std::exception_ptr e) {
        if (!failure) failure = std::move(e);
        XML_StopParser(parser, XML_FALSE);
    }
    void refuse() {
        refused = true;
        stop(std::make_exception_ptr(
            ImportError("El archivo no se puede importar: " + what +
                        " declara un DTD o entidades, algo que una hoja de cálculo no tiene.")));
    }
};

namespace {

XmlStream::Impl* implOf(void* data) {
    return static_cast<XmlStream::Impl*>(data);
}

}  // namespace

XmlStream::XmlStream(std::string what) : impl_(new Impl) {
    impl_->what = std::move(what);
    impl_->owner = this;
    impl_->parser = XML_ParserCreate("UTF-8");
    XML_SetUserData(impl_->parser, impl_);
    XML_SetElementHandler(
        impl_->parser,
        [](void* d, const XML_Char* name, const XML_Char** atts) {
            Impl* m = implOf(d);
            // Once a failure is recorded, no callback runs again.
            if (m->failure || !m->owner->onStart) return;
            Attributes& a = m->attributes;
            a.clear();
            // expat passes attributes as a null-terminated array of alternating names and values.
            for (size_t i = 0; atts[i]; i += 2) a.emplace_back(atts[i], atts[i + 1]);
            try {
                m->owner->onStart(name, a);
            } catch (...) {
                m->stop(std::current_exception());
            }
        },
        [](void* d, const XML_Char* name) {
            Impl* m = implOf(d);
            if (m->failure || !m->owner->onEnd) return;
            try {
                m->owner->onEnd(name);
            } catch (...) {
                m->stop(std::current_exception());
            }
        });
    XML_SetCharacterDataHandler(impl_->parser, [](void* d, const XML_Char* s, int len) {
        Impl* m = implOf(d);
        if (m->failure || !m->owner->onText) return;
        try {
            m->owner->onText(std::string_view(s, size_t(len)));
        } catch (...) {
            m->stop(std::current_exception());
        }
    });
    XML_SetStartDoctypeDeclHandler(
        impl_->parser, [](void* d, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            implOf(d)->refuse();
        });
    XML_SetEntityDeclHandler(impl_->parser, [](void* d, const XML_Char*, int, const XML_Char*, int,
                                               const XML_Char*, const XML_Char*, const XML_Char*,
                                               const XML_Char*) { implOf(d)->refuse(); });
    // Entities outside the document are never fetched.
    XML_SetParamEntityParsing(impl_->parser, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream() {
    XML_ParserFree(impl_->parser);
    delete impl_;
}

void XmlStream::feed(std::string_view bytes, bool last) {
    // A stream that failed earlier rethrows the same exception instead of parsing more.
    if (impl_->failure) std::rethrow_exception(impl_->failure);
    const XML_Status st =
        XML_Parse(impl_->parser, bytes.data(), static_cast<int>(bytes.size()), last);
    // The recorded exception takes precedence over expat's own status, which reports a stopped
    // parse as an error.
    if (impl_->failure) std::rethrow_exception(impl_->failure);
    if (st != XML_STATUS_OK)
        throw ImportError("El archivo está dañado: " + impl_->what + " no es XML válido (" +
                          XML_ErrorString(XML_GetErrorCode(impl_->parser)) + ", línea " +
                          std::to_string(XML_GetCurrentLineNumber(impl_->parser)) + ").");
}

// Unlike the local-name helper in the XLSX reader, this compares the full name, prefix included.
std::string_view XmlStream::attribute(const Attributes& a, std::string_view name) {
    for (const auto& [k, v] : a)
        if (k == name) return v;
    return {};
}

}  // namespace vexa::importer
