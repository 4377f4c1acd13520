// The painting tests need a GUI application for fonts; they run on the offscreen platform.
// The GDI+ tests share this one.
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "graphics_tests";
            static char* argv[] = {name, nullptr};
            app_ = new QGuiApplication(argc, argv);
        }
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const gEnv =
    testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
