// Registered in tests/shell/CMakeLists.txt once the test host embeds the real page.
// The page's frame as the real web view draws it: the entry document, the colours of both
// themes (the notice keeps its light box in the dark one), and no context menu.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { openWindow } from './webdriver.mjs';

function frameAsDrawn() {
  return new Promise((resolve) => {
    const look = () => {
      const notice = document.querySelector('.notice');
      if (!notice) return setTimeout(look, 20);
      const colours = (selector) => {
        const style = getComputedStyle(document.querySelector(selector));
        return [style.color, style.backgroundColor];
      };
      const rightClick = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
      document.querySelector('h1').dispatchEvent(rightClick);
      resolve({
        lang: document.documentElement.lang,
        title: document.title,
        heading: document.querySelector('h1').textContent,
        page: colours('html'),
        notice: colours('.notice'),
        activeTab: colours('.tab.active')[0],
        contextMenuCancelled: rightClick.defaultPrevented,
      });
    };
    look();
  });
}

const common = { lang: 'en', title: 'Varaza', heading: 'Varaza', contextMenuCancelled: true };
const lightNotice = ['rgb(31, 36, 48)', 'rgb(234, 241, 254)'];

test('the frame in the light and the dark theme', async (t) => {
  const cases = [
    [
      'Adwaita',
      { page: ['rgb(31, 36, 48)', 'rgb(246, 247, 249)'], activeTab: 'rgb(47, 111, 237)' },
    ],
    [
      'Adwaita:dark',
      { page: ['rgb(231, 233, 238)', 'rgb(22, 24, 29)'], activeTab: 'rgb(107, 155, 255)' },
    ],
  ];
  for (const [theme, colours] of cases) {
    process.env.GTK_THEME = theme;
    const window = await openWindow();
    t.after(() => window.close());
    assert.deepEqual(
      await window.session.run(frameAsDrawn),
      { ...common, notice: lightNotice, ...colours },
      theme,
    );
  }
});
