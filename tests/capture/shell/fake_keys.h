#pragma once

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

// Key presses sent through the X server (XTest), as a user types them.
class FakeKeys {
public:
    FakeKeys()
        : c_(xcb_connect(nullptr, nullptr))
    {
        const xcb_setup_t* setup = xcb_get_setup(c_);
        first_ = setup->min_keycode;
        auto* map = xcb_get_keyboard_mapping_reply(
            c_, xcb_get_keyboard_mapping(c_, first_, uint8_t(setup->max_keycode - first_ + 1)), nullptr);
        if (map) {
            perCode_ = map->keysyms_per_keycode;
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
            symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(map));
            std::free(map);
        }
    }
    ~FakeKeys() { xcb_disconnect(c_); }

    // Presses and releases the key of each keysym in turn.
    void type(const std::vector<xcb_keysym_t>& keys)
    {
        // Each event is waited for, so none is left behind when the presses come faster than the server takes them.
        for (xcb_keysym_t key : keys) {
            const xcb_keycode_t code = codeOf(key);
            for (uint8_t type : {uint8_t(XCB_KEY_PRESS), uint8_t(XCB_KEY_RELEASE)}) {
                xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
                std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
            }
        }
    }

    // Moves the pointer to the root point and clicks the left button there.
    void click(int x, int y)
    {
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME,
            xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root, int16_t(x), int16_t(y), 0);
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        for (uint8_t type : {uint8_t(XCB_BUTTON_PRESS), uint8_t(XCB_BUTTON_RELEASE)}) {
            xcb_test_fake_input(c_, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
        }
    }

    // Types the keys once a popup window of this application is on the screen.
    static void whenPopupShown(const std::vector<xcb_keysym_t>& keys)
    {
        whenPopupShown([keys](FakeKeys& typist) { typist.type(keys); });
    }

    // Acts once a popup window of this application is on the screen.
    static void whenPopupShown(std::function<void(FakeKeys&)> act)
    {
        auto* poll = new QTimer;
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            for (QWindow* window : QGuiApplication::topLevelWindows()) {
                if (window->type() == Qt::Popup && window->isVisible() && window->isExposed()) {
                    poll->stop();
                    poll->deleteLater();
                    static FakeKeys typist;
                    act(typist);
                    return;
                }
            }
        });
        poll->start();
    }

private:
    xcb_keycode_t codeOf(xcb_keysym_t key) const
    {
        for (size_t i = 0; perCode_ && i < symbols_.size(); ++i) {
            if (symbols_[i] == key)
                return xcb_keycode_t(first_ + i / perCode_);
        }
        return 0;
    }

    xcb_connection_t* c_;
    xcb_keycode_t first_ = 8;
    unsigned perCode_ = 0;
    std::vector<xcb_keysym_t> symbols_;
};
