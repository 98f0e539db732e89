// The start screen and both tabs in each UI language, light and dark, at the window's own
// 800 × 600: no catalogue key left raw, no text running out of its card. The screenshots go
// to VARAZA_SCREENSHOT_DIR (else build/screenshots) to be looked at.
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { escapees } from './page-user.mjs';
import { buildDir, eventually, openWindow } from './webdriver.mjs';

const screenshots = process.env.VARAZA_SCREENSHOT_DIR ?? path.join(buildDir, 'screenshots');
mkdirSync(screenshots, { recursive: true });

const languages = [
  ['fr_FR', 'Gérer les galeries'],
  ['en_US', 'Manage galleries'],
  ['es_ES', 'Gestionar galerías'],
  ['pt_BR', 'Gerenciar galerias'],
];
const themes = [
  ['light', 'Adwaita'],
  ['dark', 'Adwaita:dark'],
];

// What the user can read on the page that looks like a catalogue key ("folders.pickSource")
// rather than a text.
function rawKeys() {
  const key = /^[a-z][A-Za-z]*(\.[A-Za-z_]+)+$/;
  const readable = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  while (walker.nextNode()) readable.push(walker.currentNode.textContent.trim());
  for (const element of document.querySelectorAll('[placeholder], [aria-label], [title]')) {
    for (const name of ['placeholder', 'aria-label', 'title'])
      readable.push(element.getAttribute(name) ?? '');
  }
  return readable.filter((text) => key.test(text));
}

// The raw keys, and every element whose text runs past its card or its own box: a hidden
// element is not read, and only the text of an element without children counts as its own.
const pageFaults = async (session) => ({
  rawKeys: await session.run(rawKeys),
  overflowing: await session.run(escapees, '.card, .notice, .app-header, .tabs', {
    hidden: true,
    textOfParents: true,
  }),
});

async function saveScreenshot(session, name, element) {
  // The page painted at least once since the last change, where a fixed sleep on a loaded
  // machine sometimes caught the window still blank.
  await session.painted();
  const route = element ? `/element/${element}/screenshot` : '/screenshot';
  const png = await session.call('GET', route);
  writeFileSync(path.join(screenshots, `${name}.png`), Buffer.from(png, 'base64'));
}

for (const [theme, gtkTheme] of themes) {
  for (const [language, manageLabel] of languages) {
    test(`${language}, ${theme}: every text translated and inside its card`, async (t) => {
      const window = await openWindow({ env: { LANGUAGE: language, GTK_THEME: gtkTheme } });
      t.after(() => window.close());
      const { session } = window;
      await eventually(
        () => session.run(() => !!document.querySelector('.tabs')),
        'the page to draw',
      );
      assert.equal(
        await session.run(() => matchMedia('(prefers-color-scheme: dark)').matches),
        theme === 'dark',
      );
      // Fonts are in before the picture is taken; it waits for the layout to be painted.
      await session.run(() => document.fonts.ready.then(() => true));
      const name = `${language}-${theme}`;

      await saveScreenshot(session, `${name}-start`);
      assert.deepEqual(
        await pageFaults(session),
        { rawKeys: [], overflowing: [] },
        `${name} start screen`,
      );
      await saveScreenshot(session, `${name}-create`, await session.find('main'));

      const manage = await session.call('POST', '/element', {
        using: 'xpath',
        value: `//*[@role="tab"][normalize-space(.)=${JSON.stringify(manageLabel)}]`,
      });
      await session.click(Object.values(manage)[0]);
      await eventually(
        () =>
          session.run(() =>
            document.querySelector('[role="tab"][aria-selected="true"]')?.textContent.trim(),
          ),
        'the Manage tab',
      ).then((selected) => assert.equal(selected, manageLabel));
      await saveScreenshot(session, `${name}-manage`);
      assert.deepEqual(
        await pageFaults(session),
        { rawKeys: [], overflowing: [] },
        `${name} Manage tab`,
      );
    });
  }
}
