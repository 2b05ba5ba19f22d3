// Mivonel — asking for attention.
//
// Qt 6.4 sends nothing for QApplication::alert or QWindow::requestActivate on Wayland while the
// window is inactive, so the activation protocol is spoken here, on a queue of its own beside
// Qt's, on the display and surface that Qt's Wayland platform hands out.
#include "attention.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstring>
#include <qpa/qplatformnativeinterface.h>
#include <string>
#include <wayland-client.h>
#include <xdg-activation-v1-client-protocol.h>

namespace platform {

namespace {

// The compositor's activation global, bound once, or null where it has none.
class Activation
{
public:
    static Activation* forDisplay(wl_display* display)
    {
        static Activation instance(display);
        return instance.m_display == display && instance.m_activation ? &instance : nullptr;
    }

    void ask(wl_surface* surface)
    {
        std::string token;
        bool done = false;
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(m_activation);
        static const xdg_activation_token_v1_listener listener = {
            [](void* data, xdg_activation_token_v1*, const char* value) {
                auto* result = static_cast<std::pair<std::string*, bool*>*>(data);
                *result->first = value;
                *result->second = true;
            }};
        std::pair<std::string*, bool*> result(&token, &done);
        xdg_activation_token_v1_add_listener(request, &listener, &result);
        // Without a serial of a user's input the token lets no window take the keyboard: the
        // compositor shows the request instead.
        xdg_activation_token_v1_set_surface(request, surface);
        xdg_activation_token_v1_commit(request);
        for (int round = 0; round < 3 && !done; ++round)
            if (wl_display_roundtrip_queue(m_display, m_queue) < 0)
                break;
        xdg_activation_token_v1_destroy(request);
        if (done)
            xdg_activation_v1_activate(m_activation, token.c_str(), surface);
        wl_display_flush(m_display);
    }

private:
    explicit Activation(wl_display* display) : m_display(display)
    {
        m_queue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), m_queue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        static const wl_registry_listener listener = {
            [](void* data, wl_registry* r, uint32_t name, const char* interface, uint32_t) {
                if (std::strcmp(interface, xdg_activation_v1_interface.name) == 0)
                    static_cast<Activation*>(data)->m_activation = static_cast<xdg_activation_v1*>(
                        wl_registry_bind(r, name, &xdg_activation_v1_interface, 1));
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry, &listener, this);
        wl_display_roundtrip_queue(display, m_queue);
        wl_registry_destroy(registry);
    }

    wl_display* m_display;
    wl_event_queue* m_queue = nullptr;
    xdg_activation_v1* m_activation = nullptr;
};

void askWayland(QWindow* window)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (!native)
        return;
    auto* display = static_cast<wl_display*>(
        native->nativeResourceForIntegration(QByteArrayLiteral("wl_display")));
    auto* surface = static_cast<wl_surface*>(
        native->nativeResourceForWindow(QByteArrayLiteral("surface"), window));
    if (!display || !surface)
        return;
    if (Activation* activation = Activation::forDisplay(display))
        activation->ask(surface);
}

} // namespace

void askForAttention(QWidget* window)
{
    if (!window->isVisible())
        return;
    QApplication::alert(window);
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        if (QWindow* handle = window->windowHandle())
            askWayland(handle);
}

} // namespace platform
