#pragma once

#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include "x_keys.h"

#include <functional>
#include <vector>

// Key presses and clicks sent through the X server (XTest), as a user makes them.
class FakeKeys : public XKeys {
public:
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
};
