'''The freedesktop portal's settings and file chooser, as a python-dbusmock template.

Parameters: "color-scheme" (a number), "accent-color" (three numbers),
"reduced-motion" (a number): the appearance settings it starts with;
"file-chooser" (a number): the file chooser's version, 0 for none (3).

Mock methods: SetAppearance(key, value) changes a setting and signals it;
SetFileChooser(version) offers another version, 0 none; FileCalls() tells
every OpenFile and SaveFile call as JSON; Respond(response, uris, filter
name) ends the open dialog's request as the person would.
'''

import json

import dbus

from dbusmock import MOCK_IFACE, mockobject

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.Settings'
SYSTEM_BUS = False

FILE_CHOOSER = 'org.freedesktop.portal.FileChooser'
REQUEST = 'org.freedesktop.portal.Request'
APPEARANCE = 'org.freedesktop.appearance'


def appearance_value(key, value):
    if key == 'accent-color':
        return dbus.Struct([dbus.Double(c) for c in value], signature='ddd', variant_level=1)
    return dbus.UInt32(value, variant_level=1)


def load(mock, parameters):
    mock.appearance = {}
    for key in ('color-scheme', 'accent-color', 'reduced-motion'):
        if key in parameters:
            mock.appearance[key] = appearance_value(key, parameters[key])
    mock.file_calls = []
    mock.open_request = None
    mock.AddProperties(MAIN_IFACE, dbus.Dictionary({'version': dbus.UInt32(1)}, signature='sv'))
    offer_file_chooser(mock, parameters.get('file-chooser', 3))


def offer_file_chooser(mock, version):
    if version:
        mock.props[FILE_CHOOSER] = {'version': dbus.UInt32(version)}
    else:
        mock.props.pop(FILE_CHOOSER, None)


@dbus.service.method(MOCK_IFACE, in_signature='u', out_signature='')
def SetFileChooser(self, version):
    offer_file_chooser(self, version)


@dbus.service.method(MAIN_IFACE, in_signature='as', out_signature='a{sa{sv}}')
def ReadAll(self, namespaces):
    if namespaces and APPEARANCE not in namespaces:
        return dbus.Dictionary({}, signature='sa{sv}')
    return dbus.Dictionary({APPEARANCE: dbus.Dictionary(self.appearance, signature='sv')}, signature='sa{sv}')


@dbus.service.method(MAIN_IFACE, in_signature='ss', out_signature='v')
def Read(self, namespace, key):
    if namespace != APPEARANCE or key not in self.appearance:
        raise dbus.exceptions.DBusException('no such setting', name='org.freedesktop.portal.Error.NotFound')
    return dbus.Struct([self.appearance[key]], signature='v', variant_level=1)


@dbus.service.method(MOCK_IFACE, in_signature='sv', out_signature='')
def SetAppearance(self, key, value):
    self.appearance[key] = appearance_value(key, value)
    self.EmitSignal(MAIN_IFACE, 'SettingChanged', 'ssv', [APPEARANCE, key, self.appearance[key]])


def bytes_text(value):
    return bytes(value).rstrip(b'\0').decode('utf-8')


def file_call(self, method, sender, parent, title, options):
    if not self.props.get(FILE_CHOOSER):
        raise dbus.exceptions.DBusException('no file chooser', name='org.freedesktop.DBus.Error.UnknownMethod')
    token = str(options.get('handle_token', 'request'))
    path = '/org/freedesktop/portal/desktop/request/%s/%s' % (sender[1:].replace('.', '_'), token)
    if path not in mockobject.objects:
        self.AddObject(path, REQUEST, {}, [('Close', '', '', 'self.closed = True')])
    call = {'method': method, 'parent': str(parent), 'title': str(title), 'path': path}
    for key, value in options.items():
        if key in ('current_folder', 'current_file'):
            call[key] = bytes_text(value)
        elif key == 'filters':
            call[key] = [[str(name), [[int(kind), str(pattern)] for kind, pattern in patterns]]
                         for name, patterns in value]
        elif key == 'current_filter':
            call[key] = [str(value[0]), [[int(kind), str(pattern)] for kind, pattern in value[1]]]
        elif key != 'handle_token':
            call[key] = bool(value) if isinstance(value, dbus.Boolean) else str(value)
    self.file_calls.append(call)
    self.open_request = path
    return dbus.ObjectPath(path)


@dbus.service.method(FILE_CHOOSER, in_signature='ssa{sv}', out_signature='o', sender_keyword='sender')
def OpenFile(self, parent, title, options, sender=None):
    return file_call(self, 'OpenFile', sender, parent, title, options)


@dbus.service.method(FILE_CHOOSER, in_signature='ssa{sv}', out_signature='o', sender_keyword='sender')
def SaveFile(self, parent, title, options, sender=None):
    return file_call(self, 'SaveFile', sender, parent, title, options)


@dbus.service.method(MOCK_IFACE, in_signature='', out_signature='s')
def FileCalls(self):
    for call in self.file_calls:
        call['closed'] = getattr(mockobject.objects.get(call['path']), 'closed', False)
    return json.dumps(self.file_calls)


@dbus.service.method(MOCK_IFACE, in_signature='uass', out_signature='b')
def Respond(self, response, uris, filter_name):
    '''Ends the open request; filter_name names the filter chosen, among those the call offered.'''
    if not self.open_request:
        return False
    results = {'uris': dbus.Array(uris, signature='s')}
    offered = self.file_calls[-1].get('filters', []) if self.file_calls else []
    for name, patterns in offered:
        if name == filter_name:
            results['current_filter'] = dbus.Struct(
                [name, dbus.Array([dbus.Struct([dbus.UInt32(k), p], signature='us') for k, p in patterns],
                                  signature='(us)')], signature='sa(us)')
    mockobject.objects[self.open_request].EmitSignal(
        REQUEST, 'Response', 'ua{sv}', [dbus.UInt32(response), dbus.Dictionary(results, signature='sv')])
    self.open_request = None
    return True
