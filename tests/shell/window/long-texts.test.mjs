// The service's longest texts at the window's own 800 × 600, in one UI language and theme a
// file run (VARAZA_LANGUAGE, VARAZA_THEME): gallery rows keep their Delete button whatever
// their name, the fullest rows' counts lines show whole at counts of up to four digits, long
// names and e-mails stay inside the cards and dialogs that show them, and a name's own
// paragraph separator and override reorder none of the page's words around it.
// VARAZA_SCREENSHOT_DIR, when set, receives a picture of each screen.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { FakeService } from './fake-service.mjs';
import { escapees, reloadPage, unlockKeyring } from './page-user.mjs';
import { eventually, openWindow, removeFolders, screenshotTo, userFolders } from './webdriver.mjs';

const language = process.env.VARAZA_LANGUAGE ?? 'en_US';
const theme = process.env.VARAZA_THEME ?? 'light';

// As long as the service lets them be: 200 characters, with blanks and without.
const toLength = (text) => text.repeat(Math.ceil(200 / text.length)).slice(0, 200);
const spacedName = toLength('Wedding of Alexandra Montgomery and Christopher Wellington, ');
const solidName = toLength('MontgomeryWellington');
const summary = (id, fields) => ({
  id, accessToken: `tok-${id}`, createdAt: '2026-12-01T10:00:00Z', photoCount: 40, selectedCount: 0,
  annotatedCount: 0, clientReference: null, targetSelectionCount: null, lockedAt: null, style: 'aurore', ...fields,
});
// The fullest rows: a target, annotations, locked, and each opened in turn.
const locked = '2026-12-03T09:00:00Z';
const hundreds = summary('g-hundreds', {
  name: 'Hundreds', photoCount: 400, selectedCount: 120, targetSelectionCount: 300, annotatedCount: 312, lockedAt: locked,
});
const thousands = summary('g-thousands', {
  name: 'Thousands', photoCount: 9999, selectedCount: 9999, targetSelectionCount: 9999, annotatedCount: 9999, lockedAt: locked,
});
// Under the bidirectional algorithm a paragraph separator ends every isolate still open.
const reversingName = 'Lisbon\u2029\u202Eafter';
const galleries = [
  hundreds,
  thousands,
  summary('g-spaced', {
    name: spacedName, selectedCount: 12, targetSelectionCount: 30, annotatedCount: 3,
    clientReference: toLength('REF-2026-'), lockedAt: '2026-12-03T09:00:00Z',
  }),
  summary('g-solid', { name: solidName, annotatedCount: 1 }),
  summary('g-short', { name: 'Porto' }),
  summary('g-reversing', { name: reversingName }),
];
const account = {
  email: `${'alexandra.montgomery.wellington'.repeat(4)}@studio.example`,
  notificationEmail: '',
  language: 'de',
  totalPhotoLimit: 500,
  totalPhotosUsed: 42,
};
const comment = { text: 'Warmer, please', hasAudio: false, audioExtension: null, hasDrawing: false };

let service;
let window;
const folders = userFolders();

before(async () => {
  service = await FakeService.start();
  service
    .on('GET', '/galleries', { json: { galleries } })
    .on('GET', '/galleries/g-spaced/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-spaced/annotated-photos', { json: { photos: [{ id: 'p1', fileName: 'IMG_0001.jpg', annotation: comment }] } })
    .on('GET', '/galleries/g-hundreds/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-hundreds/annotated-photos', { json: { photos: [] } })
    .on('GET', '/galleries/g-thousands/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-thousands/annotated-photos', { json: { photos: [] } })
    .on('GET', '/me', { json: account })
    .on('GET', '/languages', { json: { languages: [{ code: 'en', label: 'English' }, { code: 'fr', label: 'Français' }] } });
  unlockKeyring(folders);
  window = await openWindow({
    folders,
    env: {
      VARAZA_TEST_SERVICE_URL: service.url,
      LANGUAGE: language,
      GTK_THEME: theme === 'dark' ? 'Adwaita:dark' : 'Adwaita',
    },
  });
  await window.session.invoke('store_api_key', { apiKey: 'long-texts-key' });
  await reloadPage(window.session);
  await window.session.run(() => document.fonts.ready.then(() => true));
});

after(async () => {
  await window?.session.quit();
  await window?.driver.stop();
  await service?.stop();
  await removeFolders(folders);
});

const page = (fn, ...args) => window.session.run(fn, ...args);

const screenshot = (name) => screenshotTo(window.session, `${language}-${theme}-${name}`);

// What may run out of a box here (escapees): only what a scrolling or clipping box inside it
// holds, which is that box's own affair.
const leftAside = { clipped: true, textOfUnsized: true, boxByOnePixel: true };

// Each row with whether it is at least its own height, directly below the row before it, and
// holds its Delete button, its lines, its name on one line and each part of its counts line
// whole on one line.
function rowFits() {
  const inside = (inner, outer) =>
    inner.top >= outer.top - 0.5 && inner.bottom <= outer.bottom + 0.5 &&
    inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;
  let above;
  return [...document.querySelectorAll('.gallery-row')].map((row) => {
    const bounds = row.getBoundingClientRect();
    const own = row.querySelectorAll('.gallery-info > .hint').length === 2 ? 72 : 56;
    const stacked = above === undefined || Math.abs(bounds.top - above.bottom) < 0.5;
    above = bounds;
    const lines = [...row.querySelector('.gallery-info').children];
    const parts = [...row.querySelectorAll('.gallery-count')];
    return {
      name: row.title,
      tallEnough: bounds.height >= own,
      stacked,
      deleteInside: inside(row.querySelector('button').getBoundingClientRect(), bounds),
      linesInside: lines.every((line) => inside(line.getBoundingClientRect(), bounds)),
      nameOnOneLine: row.querySelector('strong').getClientRects().length === 1,
      partsWhole: parts.length > 0 &&
        parts.every((part) => part.getClientRects().length === 1 && inside(part.getBoundingClientRect(), bounds)),
    };
  });
}

// The list follows a row's drawn height from a frame after the row is drawn: `probe()` comes to
// give `expected`, or the test fails showing what it gave last.
async function settlesTo(probe, expected) {
  let last;
  await eventually(async () => isDeepStrictEqual((last = await probe()), expected), 'the rows to settle').catch(() => {});
  assert.deepEqual(last, expected);
}

const rowOf = (id) => `.gallery-row[title="${galleries.find((g) => g.id === id).name}"]`;

test('every gallery row keeps its Delete button and its lines inside it, open at any count', async () => {
  await page(() => document.querySelectorAll('[role="tab"]')[1].click());
  await eventually(() => page((count) => document.querySelectorAll('.gallery-row').length === count, galleries.length),
    'the rows');
  // The spaced gallery last: the tests after this one work on it.
  for (const id of ['g-hundreds', 'g-thousands', 'g-spaced']) {
    await page((css) => document.querySelector(css).click(), rowOf(id));
    await eventually(() => page((css) => !!document.querySelector(`${css}.active .gallery-active-hint`), rowOf(id)),
      `${id} marked as open`);
    await screenshot(`rows-${id}`);
    await settlesTo(() => page(rowFits), galleries.map(({ name }) => ({
      name, tallEnough: true, stacked: true, deleteInside: true, linesInside: true, nameOnOneLine: true, partsWhole: true,
    })));
    // The open row's counts line is whole, to the open gallery's mark at its end.
    assert.deepEqual(await page(escapees, '.gallery-row.active .gallery-info > :last-child'), [], id);
  }
});

test('a long gallery name stays inside the Selections card and the delete confirmation', async () => {
  await eventually(() => page(() => document.querySelectorAll('.card .link').length === 1), 'the gallery link');
  await page(() => document.querySelector('.card:has(.link)').scrollIntoView());
  await screenshot('selections');
  assert.deepEqual(await page(escapees, '.card:has(.link)', leftAside), []);
  await page((css) => document.querySelector(`${css} button`).click(), rowOf('g-solid'));
  await eventually(() => page(() => !!document.querySelector('.modal')), 'the delete confirmation');
  await screenshot('delete');
  assert.deepEqual(await page(escapees, '.modal', leftAside), []);
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(() => page(() => !document.querySelector('.modal')), 'the confirmation to close');
  assert.deepEqual(service.requests('DELETE'), []);
});

// The characters of the confirmation's text outside the name's isolate, each line's in the
// order the page wrote them, with whether each lies to the right of the one before it.
function ownWordsLeftToRight() {
  const text = document.querySelector('.modal p');
  const walker = document.createTreeWalker(text, NodeFilter.SHOW_TEXT);
  const characters = [];
  let depth = 0;
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    for (let i = 0; i < node.data.length; i++) {
      const character = node.data[i];
      if (character === '\u2068') depth += 1;
      else if (character === '\u2069') depth -= 1;
      else if (depth === 0 && character.trim() !== '') {
        const range = document.createRange();
        range.setStart(node, i);
        range.setEnd(node, i + 1);
        characters.push({ character, bounds: range.getBoundingClientRect() });
      }
    }
  }
  const outOfOrder = characters.filter(({ bounds }, i) => {
    const before = characters[i - 1]?.bounds;
    return before && Math.abs(before.top - bounds.top) < 1 && bounds.left < before.left;
  });
  return { characters: characters.length, outOfOrder: outOfOrder.map(({ character }) => character).join('') };
}

test("a name's paragraph separator before an override leaves the confirmation's own words left to right", async () => {
  await page((css) => document.querySelector(`${css} button`).click(), rowOf('g-reversing'));
  await eventually(() => page(() => !!document.querySelector('.modal')), 'the delete confirmation');
  await screenshot('delete-reversing');
  const { characters, outOfOrder } = await page(ownWordsLeftToRight);
  assert.ok(characters > 40, `${characters} characters of the page's own`);
  assert.equal(outOfOrder, '');
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(() => page(() => !document.querySelector('.modal')), 'the confirmation to close');
});

test('a long account e-mail stays inside Settings, and the unlisted language shows as it is', async () => {
  await page(() => document.querySelector('.menu-trigger').click());
  await page(() => document.querySelector('.menu-list button').click());
  await eventually(() => page((email) => document.querySelector('.settings-modal')?.textContent.includes(email), account.email),
    'the account e-mail');
  await eventually(() => page(() => !document.querySelector('#settings-language').disabled), 'the languages');
  await screenshot('settings');
  assert.deepEqual(await page(escapees, '.settings-modal', leftAside), []);
  assert.deepEqual(await page(() => {
    const select = document.querySelector('#settings-language');
    return { value: select.value, shown: select.selectedOptions[0].textContent };
  }), { value: 'de', shown: 'de' });
});
