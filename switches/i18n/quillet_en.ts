<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>qx::SwitchAudio</name>
    <message>
        <source>声音设备没有回应</source>
        <translation>the sound device didn't respond</translation>
    </message>
    <message>
        <source>没有声音输出设备</source>
        <translation>No sound output device</translation>
    </message>
    <message>
        <source>没能取消静音：%1</source>
        <translation>Couldn't unmute: %1</translation>
    </message>
    <message>
        <source>没能调音量：%1</source>
        <translation>Couldn't change the volume: %1</translation>
    </message>
    <message>
        <source>没能静音：%1</source>
        <translation>Couldn't mute: %1</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>The system changed it back</translation>
    </message>
</context>
<context>
    <name>qx::SwitchExplorer</name>
    <message>
        <source>系统不让改这项设置</source>
        <translation>The system doesn't allow changing this setting</translation>
    </message>
    <message>
        <source>没能关掉“显示文件扩展名”：%1</source>
        <translation>Couldn't turn off “Show file extensions”: %1</translation>
    </message>
    <message>
        <source>没能关掉“显示隐藏的文件”：%1</source>
        <translation>Couldn't turn off “Show hidden files”: %1</translation>
    </message>
    <message>
        <source>没能打开“显示文件扩展名”：%1</source>
        <translation>Couldn't turn on “Show file extensions”: %1</translation>
    </message>
    <message>
        <source>没能打开“显示隐藏的文件”：%1</source>
        <translation>Couldn't turn on “Show hidden files”: %1</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>The system changed it back</translation>
    </message>
</context>
<context>
    <name>qx::SwitchKeepAwake</name>
    <message>
        <source>%1 %2</source>
        <translation>%1 %2</translation>
    </message>
    <message numerus="yes">
        <source>%n 分钟</source>
        <translation>
            <numerusform>%n minute</numerusform>
            <numerusform>%n minutes</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时</source>
        <translation>
            <numerusform>%n hour</numerusform>
            <numerusform>%n hours</numerusform>
        </translation>
    </message>
    <message>
        <source>到 %1</source>
        <translation>Until %1</translation>
    </message>
    <message>
        <source>到 %1 · 还剩 %2</source>
        <translation>Until %1 · %2 left</translation>
    </message>
    <message>
        <source>合盖仍会睡眠：系统没让改合盖的动作</source>
        <translation>Closing the lid still sleeps: the system did not let the lid's action be changed</translation>
    </message>
    <message>
        <source>合盖仍会睡眠：合盖的动作由管理员统一设定</source>
        <translation>Closing the lid still sleeps: an administrator sets what the lid does</translation>
    </message>
    <message>
        <source>没能保持唤醒：系统没有接受请求</source>
        <translation>Couldn't keep awake: the system refused the request</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关</source>
        <translation>The PC stays awake and the screen stays on</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关，合盖也不睡眠</source>
        <translation>The PC stays awake and the screen stays on, with the lid closed too</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关；合盖仍会睡眠</source>
        <translation>The PC stays awake and the screen stays on; closing the lid still sleeps</translation>
    </message>
    <message>
        <source>直到手动结束或退出 Quillet</source>
        <translation>Until you end it or quit Quillet</translation>
    </message>
</context>
<context>
    <name>qx::SwitchRadios</name>
    <message>
        <source>系统不让改</source>
        <translation>The system doesn't allow it</translation>
    </message>
    <message>
        <source>系统没有回应</source>
        <translation>The system didn't respond</translation>
    </message>
    <message>
        <source>“让应用控制设备无线电”已关闭</source>
        <translation>“Let apps control device radios” is off</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Not connected</translation>
    </message>
    <message>
        <source>没能关闭 WLAN：%1</source>
        <translation>Couldn't turn off WLAN: %1</translation>
    </message>
    <message>
        <source>没能关闭蓝牙：%1</source>
        <translation>Couldn't turn off Bluetooth: %1</translation>
    </message>
    <message>
        <source>没能打开 WLAN：%1</source>
        <translation>Couldn't turn on WLAN: %1</translation>
    </message>
    <message>
        <source>没能打开蓝牙：%1</source>
        <translation>Couldn't turn on Bluetooth: %1</translation>
    </message>
    <message>
        <source>系统不让应用控制无线电</source>
        <translation>The system doesn't let apps control radios</translation>
    </message>
    <message>
        <source>被硬件开关关闭</source>
        <translation>Turned off by a hardware switch</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>The system changed it back</translation>
    </message>
    <message>
        <source>这台电脑没有 WLAN</source>
        <translation>This PC has no WLAN</translation>
    </message>
    <message>
        <source>这台电脑没有蓝牙</source>
        <translation>This PC has no Bluetooth</translation>
    </message>
</context>
<context>
    <name>qx::SwitchTheme</name>
    <message>
        <source>系统不让改这项设置</source>
        <translation>The system doesn't allow changing this setting</translation>
    </message>
    <message>
        <source>对比度主题开着时，深浅色不起作用</source>
        <translation>Dark and light don't apply while a contrast theme is on</translation>
    </message>
    <message>
        <source>没能切到浅色：%1</source>
        <translation>Couldn't switch to light: %1</translation>
    </message>
    <message>
        <source>没能切到深色：%1</source>
        <translation>Couldn't switch to dark: %1</translation>
    </message>
    <message>
        <source>自定义：应用浅色，系统深色</source>
        <translation>Custom: apps light, system dark</translation>
    </message>
    <message>
        <source>自定义：应用深色，系统浅色</source>
        <translation>Custom: apps dark, system light</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>The system changed it back</translation>
    </message>
</context>
</TS>
