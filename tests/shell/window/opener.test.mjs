// The URL opener's click rules, seen through a fake default browser registered for the
// test's own user folders.
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { eventually, openWindow, sleep, strayGraceMs } from './webdriver.mjs';

const Control = '\uE009';
const Shift = '\uE008';
const Alt = '\uE00A';
const Meta = '\uE03D';

let window;
let openedLog;

function installFakeBrowser(folders) {
  openedLog = path.join(folders.base, 'opened.log');
  const script = path.join(folders.base, 'fake-browser');
  writeFileSync(script, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedLog}'\n`);
  chmodSync(script, 0o755);
  const applications = path.join(folders.data, 'applications');
  mkdirSync(applications, { recursive: true });
  const schemes = ['http', 'https', 'mailto', 'tel'].map((s) => `x-scheme-handler/${s}`);
  writeFileSync(
    path.join(applications, 'fake-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Fake browser\nExec=${script} %u\n` +
      `MimeType=${schemes.join(';')};\n`,
  );
  writeFileSync(
    path.join(folders.config, 'mimeapps.list'),
    `[Default Applications]\n${schemes.map((s) => `${s}=fake-browser.desktop`).join('\n')}\n`,
  );
}

const opened = () =>
  existsSync(openedLog) ? readFileSync(openedLog, 'utf8').split('\n').filter(Boolean) : [];

before(async () => {
  window = await openWindow({ prepare: installFakeBrowser });
});
after(async () => {
  await window?.close();
});

// Each case: the link's markup, how it is clicked, and whether the desktop opens it.
const cases = [
  {
    name: 'new-window https link',
    target: '_blank',
    href: 'https://example.invalid/blank',
    taken: true,
  },
  {
    name: 'same link, middle button',
    target: '_blank',
    href: 'https://example.invalid/middle',
    xButton: 2,
    taken: false,
  },
  {
    name: 'same link, Alt held',
    target: '_blank',
    href: 'https://example.invalid/alt',
    keys: [Alt],
    taken: false,
  },
  {
    name: 'same link, Meta held',
    target: '_blank',
    href: 'https://example.invalid/meta',
    keys: [Meta],
    taken: false,
  },
  { name: 'link without target', href: 'https://example.invalid/plain', taken: false },
  {
    name: 'link without target, Ctrl held',
    href: 'https://example.invalid/ctrl',
    keys: [Control],
    taken: true,
  },
  {
    name: 'link without target, Shift held',
    href: 'http://example.invalid/shift',
    keys: [Shift],
    taken: true,
  },
  {
    name: 'new-window local file link',
    target: '_blank',
    href: 'file:///etc/hostname',
    taken: false,
  },
  {
    name: 'new-window mail link',
    target: '_blank',
    href: 'mailto:client@example.invalid',
    taken: true,
  },
  { name: 'new-window telephone link', target: '_blank', href: 'tel:+15550100', taken: true },
  {
    name: 'click the page cancelled',
    target: '_blank',
    href: 'https://example.invalid/cancelled',
    cancelled: true,
    taken: false,
  },
  {
    name: 'click on text inside the link',
    target: '_blank',
    href: 'https://example.invalid/inner',
    inner: true,
    taken: true,
  },
];

test('links open in the default handler exactly when the rules say so', async () => {
  const { session } = window;
  await session.run((cases) => {
    document.body.replaceChildren();
    for (const [index, c] of cases.entries()) {
      const anchor = document.createElement('a');
      anchor.id = `link-${index}`;
      anchor.href = c.href;
      if (c.target) anchor.target = c.target;
      if (c.cancelled) anchor.addEventListener('click', (event) => event.preventDefault());
      const label = document.createElement('span');
      label.id = `label-${index}`;
      label.textContent = c.name;
      anchor.append(label);
      anchor.style.cssText = 'display:block;margin:4px;font-size:14px';
      document.body.append(anchor);
    }
  }, cases);

  for (const [index, c] of cases.entries()) {
    const element = await session.find(c.inner ? `#label-${index}` : `#link-${index}`);
    if (c.xButton) await session.xClick(element, c.xButton);
    else await session.clickWith(element, { keys: c.keys ?? [] });
    assert.equal(await session.url(), 'varaza://localhost/index.html', c.name);
  }
  const expected = cases.filter((c) => c.taken).map((c) => c.href);
  await eventually(() => opened().length >= expected.length, 'the fake browser');
  await sleep(strayGraceMs); // time for a wrongly opened link or a page left to show up too
  assert.deepEqual(opened().sort(), expected.sort());
  assert.equal(await session.url(), 'varaza://localhost/index.html');
  // Everything the page had is still there: no click replaced it.
  assert.equal(await session.run(() => document.querySelectorAll('a').length), cases.length);
});

test('open_url opens exactly the addresses of the four patterns, case-sensitively', async () => {
  const before = opened().length;
  const cases = [
    ['https://example.invalid/scope', { ok: null }],
    ['mailto:client@example.invalid', { ok: null }],
    ['file:///etc/hostname', { err: 'Not allowed to open url file:///etc/hostname' }],
    ['HTTPS://EXAMPLE.INVALID/', { err: 'Not allowed to open url HTTPS://EXAMPLE.INVALID/' }],
    ['javascript:alert(1)', { err: 'Not allowed to open url javascript:alert(1)' }],
  ];
  for (const [url, answer] of cases) {
    assert.deepEqual(await window.session.invoke('plugin:opener|open_url', { url }), answer, url);
  }
  await eventually(() => opened().length >= before + 2, 'the fake browser');
  await sleep(strayGraceMs);
  assert.deepEqual(opened().slice(before), [
    'https://example.invalid/scope',
    'mailto:client@example.invalid',
  ]);
});
