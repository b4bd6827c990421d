<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>qx::SwitchAudio</name>
    <message>
        <source>声音设备没有回应</source>
        <translation>Аудиоустройство не отвечает</translation>
    </message>
    <message>
        <source>没有声音输出设备</source>
        <translation>Нет устройства для вывода звука</translation>
    </message>
    <message>
        <source>没能取消静音：%1</source>
        <translation>Не удалось включить звук: %1</translation>
    </message>
    <message>
        <source>没能调音量：%1</source>
        <translation>Не удалось изменить громкость: %1</translation>
    </message>
    <message>
        <source>没能静音：%1</source>
        <translation>Не удалось отключить звук: %1</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>Система вернула настройки по умолчанию</translation>
    </message>
</context>
<context>
    <name>qx::SwitchExplorer</name>
    <message>
        <source>系统不让改这项设置</source>
        <translation>Система не позволяет изменить эту настройку</translation>
    </message>
    <message>
        <source>没能关掉“显示文件扩展名”：%1</source>
        <translation>Не удалось выключить «Показывать расширения файлов»: %1</translation>
    </message>
    <message>
        <source>没能关掉“显示隐藏的文件”：%1</source>
        <translation>Не удалось выключить «Показывать скрытые файлы»: %1</translation>
    </message>
    <message>
        <source>没能打开“显示文件扩展名”：%1</source>
        <translation>Не удалось включить «Показывать расширения файлов»: %1</translation>
    </message>
    <message>
        <source>没能打开“显示隐藏的文件”：%1</source>
        <translation>Не удалось включить «Показывать скрытые файлы»: %1</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>Система вернула настройки по умолчанию</translation>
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
            <numerusform>%n минута</numerusform>
            <numerusform>%n минуты</numerusform>
            <numerusform>%n минут</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n 小时</source>
        <translation>
            <numerusform>%n час</numerusform>
            <numerusform>%n часа</numerusform>
            <numerusform>%n часов</numerusform>
        </translation>
    </message>
    <message>
        <source>到 %1</source>
        <translation>До %1</translation>
    </message>
    <message>
        <source>到 %1 · 还剩 %2</source>
        <translation>До %1 · осталось %2</translation>
    </message>
    <message>
        <source>合盖仍会睡眠：系统没让改合盖的动作</source>
        <translation>При закрытии крышки всё равно спят: система не дала изменить действие крышки</translation>
    </message>
    <message>
        <source>合盖仍会睡眠：合盖的动作由管理员统一设定</source>
        <translation>При закрытии крышки всё равно спят: действие крышки задает администратор</translation>
    </message>
    <message>
        <source>没能保持唤醒：系统没有接受请求</source>
        <translation>Не удалось удержать пробуждение: система отказала в запросе</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关</source>
        <translation>ПК не уходит в сон, экран не гаснет</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关，合盖也不睡眠</source>
        <translation>ПК не уходит в сон, экран не гаснет, даже при закрытой крышке</translation>
    </message>
    <message>
        <source>电脑不睡眠、屏幕不关；合盖仍会睡眠</source>
        <translation>ПК не уходит в сон, экран не гаснет; при закрытии крышки всё равно спят</translation>
    </message>
    <message>
        <source>直到手动结束或退出 Quillet</source>
        <translation>До ручного завершения или выхода из Quillet</translation>
    </message>
</context>
<context>
    <name>qx::SwitchRadios</name>
    <message>
        <source>系统不让改</source>
        <translation>Система не позволяет это сделать</translation>
    </message>
    <message>
        <source>系统没有回应</source>
        <translation>Система не ответила</translation>
    </message>
    <message>
        <source>“让应用控制设备无线电”已关闭</source>
        <translation>«Разрешить приложениям управлять радиомодулями» отключено</translation>
    </message>
    <message>
        <source>已连接</source>
        <translation>Подключено</translation>
    </message>
    <message>
        <source>未连接</source>
        <translation>Не подключено</translation>
    </message>
    <message>
        <source>没能关闭 WLAN：%1</source>
        <translation>Не удалось выключить WLAN: %1</translation>
    </message>
    <message>
        <source>没能关闭蓝牙：%1</source>
        <translation>Не удалось выключить Bluetooth: %1</translation>
    </message>
    <message>
        <source>没能打开 WLAN：%1</source>
        <translation>Не удалось включить WLAN: %1</translation>
    </message>
    <message>
        <source>没能打开蓝牙：%1</source>
        <translation>Не удалось включить Bluetooth: %1</translation>
    </message>
    <message>
        <source>系统不让应用控制无线电</source>
        <translation>Система не позволяет приложениям управлять радиомодулями</translation>
    </message>
    <message>
        <source>被硬件开关关闭</source>
        <translation>Отключено аппаратным переключателем</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>Система вернула прежнее состояние</translation>
    </message>
    <message>
        <source>这台电脑没有 WLAN</source>
        <translation>У этой ПК нет WLAN</translation>
    </message>
    <message>
        <source>这台电脑没有蓝牙</source>
        <translation>У этой ПК нет Bluetooth</translation>
    </message>
</context>
<context>
    <name>qx::SwitchTheme</name>
    <message>
        <source>系统不让改这项设置</source>
        <translation>Система не позволяет изменить эту настройку</translation>
    </message>
    <message>
        <source>对比度主题开着时，深浅色不起作用</source>
        <translation>Контрастный режим включен, поэтому смена тем не действует</translation>
    </message>
    <message>
        <source>没能切到浅色：%1</source>
        <translation>Не удалось переключить в светлый режим: %1</translation>
    </message>
    <message>
        <source>没能切到深色：%1</source>
        <translation>Не удалось переключить в темный режим: %1</translation>
    </message>
    <message>
        <source>自定义：应用浅色，系统深色</source>
        <translation>Кастомно: приложения светлая, система темная</translation>
    </message>
    <message>
        <source>自定义：应用深色，系统浅色</source>
        <translation>Кастомно: приложения темная, система светлая</translation>
    </message>
    <message>
        <source>被系统改回去了</source>
        <translation>Система вернула прежнее состояние</translation>
    </message>
</context>
</TS>
