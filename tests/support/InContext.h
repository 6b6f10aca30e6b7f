#pragma once
// Documents a test makes outside a template carry a context as the program's templates hand
// them one: the application object's. In a test without an application object the document
// gets a context of its own, as empty as a new program's.

#include <memory>

#include "shell/AppContext.h"
#include "shell/VantrelApp.h"

namespace detail {
// A base constructed before the document and destroyed after it: the document's destructor
// still reaches its context.
class OwnContext {
protected:
    AppContext& applicationsOrOwn() {
        if (auto* app = dynamic_cast<CVantrelApp*>(AfxGetApp())) return app->context();
        return own();
    }
    AppContext& own() {
        m_own = std::make_unique<AppContext>();
        return *m_own;
    }

private:
    std::unique_ptr<AppContext> m_own;
};
} // namespace detail

template <class Doc> class InContext : private detail::OwnContext, public Doc {
public:
    InContext() { this->SetContext(&applicationsOrOwn()); }
    explicit InContext(AppContext& context) { this->SetContext(&context); }
};

// A document with a context of its own, apart from any application object's: one that may
// outlive the application object.
template <class Doc> class InOwnContext : private detail::OwnContext, public Doc {
public:
    InOwnContext() { this->SetContext(&own()); }
};

// A test's application object behind a context that outlives it, for as long as this lives.
class LentProgram {
public:
    LentProgram(AppContext& context, CVantrelApp& program) : m_context(context) {
        context.setProgram(&program);
    }
    ~LentProgram() { m_context.setProgram(nullptr); }
    LentProgram(const LentProgram&) = delete;
    LentProgram& operator=(const LentProgram&) = delete;

private:
    AppContext& m_context;
};
