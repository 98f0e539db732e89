// What the window takes from the desktop and shows of itself: languages, light or dark,
// its icon and identity; and the test host's way to a fake service.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { FakeService } from './fake-service.mjs';
import { visibleWindowsNamed } from './page-user.mjs';
import { eventually, openWindow } from './webdriver.mjs';

const run = promisify(execFile);

test('the page gets the desktop languages whole and in order', async () => {
  const cases = [
    [{ LANGUAGE: 'de_DE:pt_BR', LANG: 'fr_FR.UTF-8' }, ['de-DE', 'pt-BR']],
    [{ LANGUAGE: undefined, LC_ALL: 'fr_FR.UTF-8' }, ['fr-FR']],
  ];
  for (const [env, languages] of cases) {
    const window = await openWindow({ env });
    const seen = await window.session.run(() => ({
      all: navigator.languages,
      first: navigator.language,
    }));
    await window.close();
    assert.deepEqual(seen, { all: languages, first: languages[0] }, JSON.stringify(env));
  }
});

test('the page and the window follow a dark desktop theme', async () => {
  const cases = [
    [{ GTK_THEME: 'Adwaita:dark' }, true],
    [{ GTK_THEME: 'Adwaita' }, false],
  ];
  for (const [env, dark] of cases) {
    const window = await openWindow({ env });
    const seen = await window.session.run(async () => ({
      page: matchMedia('(prefers-color-scheme: dark)').matches,
      window: await invoke('plugin:window|theme', {}),
    }));
    await window.close();
    assert.deepEqual(seen, { page: dark, window: dark ? 'dark' : 'light' }, env.GTK_THEME);
  }
});

test('the window carries its icon, identity and size as the page reads them', async (t) => {
  const window = await openWindow();
  t.after(() => window.close());
  const { session } = window;
  const answers = {};
  for (const key of [
    'app|name',
    'app|identifier',
    'app|version',
    'window|title',
    'window|inner_size',
    'window|scale_factor',
    'app|bundle_type',
    'webview|internal_toggle_devtools',
    'image|from_path',
  ]) {
    answers[key] = await session.invoke(`plugin:${key}`, {});
  }
  assert.deepEqual(answers, {
    'app|name': { ok: 'Varaza' },
    'app|identifier': { ok: 'com.dezizod.varaza' },
    'app|version': { ok: '1.3.0' },
    'window|title': { ok: 'Varaza' },
    'window|inner_size': { ok: { width: 800, height: 600 } },
    'window|scale_factor': { ok: 1 },
    // Granted, but never built: devtools toggling and reading image files above all.
    'app|bundle_type': { err: 'plugin:app|bundle_type is not supported' },
    'webview|internal_toggle_devtools': {
      err: 'plugin:webview|internal_toggle_devtools is not supported',
    },
    'image|from_path': { err: 'plugin:image|from_path is not supported' },
  });
  assert.deepEqual(await session.invoke('plugin:window|set_title', { value: 'x' }), {
    err: 'Command plugin:window|set_title not allowed by ACL',
  });

  const id = await eventually(
    () => visibleWindowsNamed('Varaza').then(([first]) => first),
    'the window',
  );
  const { stdout } = await run('xprop', [
    '-id',
    id,
    '-notype',
    '-f',
    '_NET_WM_ICON',
    '32c',
    ' = $0+',
    '_NET_WM_ICON',
  ]);
  const values = stdout
    .replace(/^[^=]*=/, '')
    .split(',')
    .map((v) => Number(v.trim()));
  assert.deepEqual(values.slice(0, 2), [32, 32]);
  assert.equal(values.length, 2 + 32 * 32);
  const pixels = values.slice(2);
  // An icon, not a blank square: opaque and transparent pixels both, several colours.
  assert.ok(pixels.some((p) => p >>> 24 === 0xff) && pixels.some((p) => p >>> 24 === 0));
  assert.ok(new Set(pixels).size > 20);
});

test('the test host sends service commands to VARAZA_TEST_SERVICE_URL', async (t) => {
  const service = await FakeService.start();
  t.after(() => service.stop());
  service.on('GET', '/galleries', { json: { galleries: [] } });
  const window = await openWindow({ env: { VARAZA_TEST_SERVICE_URL: service.url } });
  t.after(() => window.close());
  const answer = await window.session.invoke('list_galleries', {
    serverUrl: 'https://api.varaza.app/v1',
    apiKey: 'test-key',
  });
  assert.deepEqual(answer, { ok: [] });
  const [request] = service.requests('GET', '/galleries');
  assert.equal(request.headers.authorization, 'Bearer test-key');
});
