// The service's longest texts at the window's own 800 × 600 and in a window 280 px wide, in
// one UI language and theme a file run (VARAZA_LANGUAGE, VARAZA_THEME): gallery rows keep
// their Delete button whatever their name, the fullest rows' counts lines show every character
// inside their column at counts of up to four digits, long names and e-mails stay inside the
// cards and dialogs that show them, a name's own paragraph separator and override reorder none
// of the page's words around it, and at 280 px no card, dialog or the tabs lets a control or a
// text run past it, nor the page scroll sideways; and at 280, 360 and 420 px no line begins
// with a sign that follows its word, and a name (a path, a gallery or file name in a sentence,
// a log line or an error line) breaks only at a blank or after one of its separators; at 280
// and 360 px every licence of the Licences dialog's package table is in view; and rows that
// differ only by characters drawn from another font than the row's are of one height, whatever
// fonts the machine has. Each test opens what it needs, so that one failing leaves the next its
// page. VARAZA_SCREENSHOT_DIR, when set, receives a picture of each screen.
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { isDeepStrictEqual } from 'node:util';

import { FakeService } from './fake-service.mjs';
import { findByXPath } from './create-tab.mjs';
import {
  answerFolderDialog,
  emptyField,
  escapees,
  isolated,
  pasteInto,
  reloadPage,
  unlockKeyring,
  writePhotos,
} from './page-user.mjs';
import { eventually, openWindow, removeFolders, screenshotTo, userFolders } from './webdriver.mjs';

const language = process.env.VARAZA_LANGUAGE ?? 'en_US';
const theme = process.env.VARAZA_THEME ?? 'light';

// As long as the service lets them be: 200 characters, with blanks and without.
const toLength = (text) => text.repeat(Math.ceil(200 / text.length)).slice(0, 200);
const spacedName = toLength('Wedding of Alexandra Montgomery and Christopher Wellington, ');
const solidName = toLength('MontgomeryWellington');
const summary = (id, fields) => ({
  id,
  accessToken: `tok-${id}`,
  createdAt: '2026-12-01T10:00:00Z',
  photoCount: 40,
  selectedCount: 0,
  annotatedCount: 0,
  clientReference: null,
  targetSelectionCount: null,
  lockedAt: null,
  style: 'aurore',
  ...fields,
});
// The fullest rows: a target, annotations, locked, and each opened in turn.
const locked = '2026-12-03T09:00:00Z';
const hundreds = summary('g-hundreds', {
  name: 'Hundreds',
  photoCount: 400,
  selectedCount: 120,
  targetSelectionCount: 300,
  annotatedCount: 312,
  lockedAt: locked,
});
const fourDigits = summary('g-four-digits', {
  name: 'Four digits',
  photoCount: 4000,
  selectedCount: 1200,
  targetSelectionCount: 3000,
  annotatedCount: 3000,
  lockedAt: locked,
});
const thousands = summary('g-thousands', {
  name: 'Thousands',
  photoCount: 9999,
  selectedCount: 9999,
  targetSelectionCount: 9999,
  annotatedCount: 9999,
  lockedAt: locked,
});
// Names a photographer gives, one with no blank but its separators and one with blanks; both
// open and locked, the first with an annotated photo whose file is in its originals already.
const separatedName =
  'Mariage_Dupont-Durand_2026-06-15_Domaine-de-Velbrune_tirages_grand_format_0000';
const blankedName =
  "Séance photo de la famille Lefèvre-Dubois au parc de la Tête d'Or, automne 2026";
// Under the bidirectional algorithm a paragraph separator ends every isolate still open.
const reversingName = 'Lisbon\u2029\u202Eafter';
const galleries = [
  hundreds,
  fourDigits,
  thousands,
  summary('g-spaced', {
    name: spacedName,
    selectedCount: 12,
    targetSelectionCount: 30,
    annotatedCount: 3,
    clientReference: toLength('REF-2026-'),
    lockedAt: '2026-12-03T09:00:00Z',
  }),
  summary('g-solid', { name: solidName, annotatedCount: 1 }),
  summary('g-short', { name: 'Porto' }),
  summary('g-reversing', { name: reversingName }),
  summary('g-separated', { name: separatedName, annotatedCount: 1, lockedAt: locked }),
  summary('g-blanked', { name: blankedName, lockedAt: locked }),
];
const account = {
  email: `${'alexandra.montgomery.wellington'.repeat(4)}@studio.example`,
  notificationEmail: '',
  language: 'de',
  totalPhotoLimit: 500,
  totalPhotosUsed: 42,
};
const comment = {
  text: 'Warmer, please',
  hasAudio: false,
  audioExtension: null,
  hasDrawing: false,
};

let service;
let window;
const folders = userFolders();
// The spaced gallery's originals, remembered from an earlier run: its annotation file is there
// already, so that downloading the annotations asks about it.
const originals = path.join(folders.base, 'originals');
const separatedOriginals = path.join(
  folders.base,
  'Clients_2026',
  'Dupont-Durand',
  'Originaux_grand_format.2026-06-15',
);

before(async () => {
  service = await FakeService.start();
  service
    .on('GET', '/galleries', { json: { galleries } })
    .on('GET', '/galleries/g-spaced/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-spaced/annotated-photos', {
      json: { photos: [{ id: 'p1', fileName: 'IMG_0001.jpg', annotation: comment }] },
    })
    .on('GET', '/galleries/g-hundreds/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-hundreds/annotated-photos', { json: { photos: [] } })
    .on('GET', '/galleries/g-thousands/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-thousands/annotated-photos', { json: { photos: [] } })
    .on('GET', '/galleries/g-four-digits/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-four-digits/annotated-photos', { json: { photos: [] } })
    .on('GET', '/galleries/g-separated/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-separated/annotated-photos', {
      json: { photos: [{ id: 'p2', fileName: `${separatedName}.jpg`, annotation: comment }] },
    })
    .on('GET', '/galleries/g-blanked/selections', { json: { photos: [] } })
    .on('GET', '/galleries/g-blanked/annotated-photos', { json: { photos: [] } })
    .on('GET', '/me', { json: account })
    .on('GET', '/languages', {
      json: {
        languages: [
          { code: 'en', label: 'English' },
          { code: 'fr', label: 'Français' },
        ],
      },
    });
  mkdirSync(originals);
  writeFileSync(path.join(originals, 'IMG_0001.jpg'), 'a photo');
  writeFileSync(path.join(originals, 'IMG_0001.comment.txt'), 'an older annotation');
  mkdirSync(separatedOriginals, { recursive: true });
  writeFileSync(path.join(separatedOriginals, `${separatedName}.jpg`), 'a photo');
  writeFileSync(path.join(separatedOriginals, `${separatedName}.comment.txt`), 'an older one');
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
  await window.session.run(
    (folders) => localStorage.setItem('varaza:gallery-source-folders', JSON.stringify(folders)),
    { 'g-spaced': originals, 'g-separated': separatedOriginals },
  );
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

// Each built row with the checks it fails: it is at least its own height, and just that where
// nothing in it wraps; it lies directly below the row before it and inside the list sideways;
// it holds its Delete button and its lines; its name and reference each stay on one line; every
// part of its counts line, and every character of it, lies inside the information column; and
// no number or word of it is broken across lines, nor a line begun with a colon or a dot.
function rowFaults() {
  const inside = (inner, outer) =>
    inner.top >= outer.top - 0.5 &&
    inner.bottom <= outer.bottom + 0.5 &&
    inner.left >= outer.left - 0.5 &&
    inner.right <= outer.right + 0.5;
  const rangeOver = (node, start, end) => {
    const range = document.createRange();
    range.setStart(node, start);
    range.setEnd(node, end);
    return range;
  };
  // The lines a text's boxes are drawn on: their distinct tops, a pixel apart or more.
  const linesOf = (rects) =>
    rects
      .map(({ top }) => top)
      .sort((a, b) => a - b)
      .filter((top, i, tops) => i === 0 || top - tops[i - 1] >= 1).length;
  const drawnBoxes = (range) => [...range.getClientRects()].filter(({ width }) => width > 0);
  const textLines = (element) =>
    linesOf(drawnBoxes(rangeOver(element, 0, element.childNodes.length)));
  const list = document.querySelector('.gallery-list').getBoundingClientRect();
  let above;
  return [...document.querySelectorAll('.gallery-row')].map((row) => {
    const bounds = row.getBoundingClientRect();
    const info = row.querySelector('.gallery-info');
    const column = info.getBoundingClientRect();
    const button = row.querySelector('button').getBoundingClientRect();
    const [name, ...hints] = info.children;
    const counts = row.querySelector('.gallery-counts');
    const words = [];
    const walker = document.createTreeWalker(counts, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (const { 0: text, index } of node.data.matchAll(/\S+/g)) {
        words.push({ text, boxes: drawnBoxes(rangeOver(node, index, index + text.length)) });
      }
    }
    const wraps =
      linesOf(words.flatMap(({ boxes }) => boxes)) > 1 || button.top >= column.bottom - 0.5;
    const own = hints.length === 2 ? 72 : 56;
    const checks = {
      tallEnough: bounds.height >= own - 0.5,
      ownHeightUnlessWrapped: wraps || Math.abs(bounds.height - own) < 0.5,
      stacked: above === undefined || Math.abs(bounds.top - above.bottom) < 0.5,
      insideList: bounds.left >= list.left - 0.5 && bounds.right <= list.right + 0.5,
      deleteInside: inside(button, bounds),
      linesInside: [...info.children].every((line) => inside(line.getBoundingClientRect(), bounds)),
      nameOnOneLine: textLines(name) === 1,
      referenceOnOneLine: hints.length === 1 || textLines(hints[0]) === 1,
      partsInColumn: [...counts.querySelectorAll('.gallery-count')].every((part) =>
        inside(part.getBoundingClientRect(), column),
      ),
      charactersInColumn:
        words.length > 0 &&
        words.every(({ boxes }) => boxes.length > 0 && boxes.every((box) => inside(box, column))),
      wordsWhole: words.every(({ boxes }) => linesOf(boxes) === 1),
      noLineBegunWithColonOrDot: words.every(
        ({ text, boxes }, i) =>
          !/^[:·]/.test(text) ||
          i === 0 ||
          Math.abs(boxes[0].top - words[i - 1].boxes.at(-1).top) < 1,
      ),
    };
    above = bounds;
    return { name: row.title, fails: Object.keys(checks).filter((check) => !checks[check]) };
  });
}

// The list follows a row's drawn height from a frame after the row is drawn: `probe()` comes to
// give `expected`, or the test fails showing what it gave last.
async function settlesTo(probe, expected) {
  let last;
  await eventually(
    async () => isDeepStrictEqual((last = await probe()), expected),
    'the rows to settle',
  ).catch(() => {});
  assert.deepEqual(last, expected);
}

const rowOf = (id) => `.gallery-row[title="${galleries.find((g) => g.id === id).name}"]`;

// The window at `width` × 600: a window tiled in a narrow column of the desktop, or its own size.
async function resizeTo(width) {
  await window.session.call('POST', '/window/rect', { width, height: 600 });
  await eventually(
    () => page((width) => innerWidth === width, width),
    `the window ${width} px wide`,
  );
}

const scrollListTo = (top) =>
  page((top) => {
    const list = document.querySelector('.gallery-list');
    list.scrollTop = top === 'end' ? list.scrollHeight : top;
    return true;
  }, top);

// Scrolls the list until the row of `id` is built: a narrow window's taller rows build fewer.
const buildRow = (id) =>
  eventually(
    () =>
      page((css) => {
        if (document.querySelector(css)) return true;
        document.querySelector('.gallery-list').scrollTop += 100;
        return false;
      }, rowOf(id)),
    `the row of ${id}`,
  );

const rowsFailing = async () => (await page(rowFaults)).filter(({ fails }) => fails.length > 0);

// What a test before may have left open, a menu or dialogs, closed: by the close cross, or the
// first button of the dialog's actions, its Cancel. Each test opens what it needs from there, so
// that one failing halfway leaves the next its page.
async function closeAll() {
  await page(() => {
    if (document.querySelector('.menu-list')) document.querySelector('.menu-trigger').click();
    return true;
  });
  await eventually(
    () =>
      page(() => {
        const dialog = [...document.querySelectorAll('.modal')].at(-1);
        if (!dialog) return true;
        (
          dialog.querySelector('.modal-close') ?? dialog.querySelector('.modal-actions button')
        )?.click();
        return false;
      }),
    'the dialogs left open to close',
  );
}

// The Manage tab with its rows, the filter empty and the list scrolled to its top.
async function showManage() {
  await page(() => document.querySelectorAll('[role="tab"]')[1].click());
  if (await page(() => !!document.querySelector('.gallery-filter')?.value))
    await emptyField(window.session, '.gallery-filter');
  await eventually(
    () => page(() => document.querySelectorAll('.gallery-row').length > 0),
    'the rows',
  );
  await scrollListTo(0);
}

// The gallery of `id` open in the Selections card, its row marked as open.
async function openGallery(id) {
  await showManage();
  await buildRow(id);
  await page((css) => document.querySelector(css).click(), rowOf(id));
  await eventually(
    () => page((css) => !!document.querySelector(`${css}.active .gallery-active-hint`), rowOf(id)),
    `${id} marked as open`,
  );
  await eventually(
    () => page(() => document.querySelectorAll('.card .link').length === 1),
    'the gallery link',
  );
}

test('every gallery row keeps its Delete button and its lines inside it, open at any count, at 800 and at 280 px', async () => {
  await closeAll();
  await page(() => document.querySelectorAll('[role="tab"]')[1].click());
  await eventually(
    () =>
      page((count) => document.querySelectorAll('.gallery-row').length === count, galleries.length),
    'the rows',
  );
  for (const width of [280, 800]) {
    await resizeTo(width);
    for (const id of ['g-hundreds', 'g-four-digits', 'g-thousands', 'g-spaced']) {
      await buildRow(id);
      await page((css) => {
        const row = document.querySelector(css);
        row.click();
        row.scrollIntoView({ block: 'nearest' });
      }, rowOf(id));
      await eventually(
        () =>
          page((css) => !!document.querySelector(`${css}.active .gallery-active-hint`), rowOf(id)),
        `${id} marked as open`,
      );
      await screenshot(`rows-${width}-${id}`);
      await settlesTo(rowsFailing, []);
      // The open row's counts line is whole, to the open gallery's mark at its end.
      assert.deepEqual(
        await page(escapees, '.gallery-row.active .gallery-info > :last-child'),
        [],
        id,
      );
    }
    // The rows a narrow window builds only once the list is scrolled down to them.
    await scrollListTo('end');
    await screenshot(`rows-${width}-end`);
    await settlesTo(rowsFailing, []);
    await scrollListTo(0);
  }
  assert.deepEqual(
    (await page(rowFaults)).map(({ name }) => name),
    galleries.map(({ name }) => name),
  );
});

test('a long gallery name stays inside the Selections card and the delete confirmation', async () => {
  await closeAll();
  await resizeTo(800);
  await openGallery('g-spaced');
  await page(() => document.querySelector('.card:has(.link)').scrollIntoView());
  await screenshot('selections');
  assert.deepEqual(await page(escapees, '.card:has(.link)', leftAside), []);
  await page((css) => document.querySelector(`${css} button`).click(), rowOf('g-solid'));
  await eventually(() => page(() => !!document.querySelector('.modal')), 'the delete confirmation');
  await screenshot('delete');
  assert.deepEqual(await page(escapees, '.modal', leftAside), []);
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(
    () => page(() => !document.querySelector('.modal')),
    'the confirmation to close',
  );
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
  return {
    characters: characters.length,
    outOfOrder: outOfOrder.map(({ character }) => character).join(''),
  };
}

test("a name's paragraph separator before an override leaves the confirmation's own words left to right", async () => {
  await closeAll();
  await resizeTo(800);
  await showManage();
  await buildRow('g-reversing');
  await page((css) => document.querySelector(`${css} button`).click(), rowOf('g-reversing'));
  await eventually(() => page(() => !!document.querySelector('.modal')), 'the delete confirmation');
  await screenshot('delete-reversing');
  const { characters, outOfOrder } = await page(ownWordsLeftToRight);
  assert.ok(characters > 40, `${characters} characters of the page's own`);
  assert.equal(outOfOrder, '');
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(
    () => page(() => !document.querySelector('.modal')),
    'the confirmation to close',
  );
});

// Settings, opened from the menu, once it shows the account and its languages.
async function openSettings() {
  await page(() => document.querySelector('.menu-trigger').click());
  await page(() => document.querySelector('.menu-list button').click());
  await eventually(
    () =>
      page(
        (email) => document.querySelector('.settings-modal')?.textContent.includes(email),
        account.email,
      ),
    'the account e-mail',
  );
  await eventually(
    () => page(() => !document.querySelector('#settings-language').disabled),
    'the languages',
  );
}

test('a long account e-mail stays inside Settings, and the unlisted language shows as it is', async () => {
  await closeAll();
  await resizeTo(800);
  await openSettings();
  await screenshot('settings');
  assert.deepEqual(await page(escapees, '.settings-modal', leftAside), []);
  assert.deepEqual(
    await page(() => {
      const select = document.querySelector('#settings-language');
      return { value: select.value, shown: select.selectedOptions[0].textContent };
    }),
    { value: 'de', shown: 'de' },
  );
});

// At the narrowest width, each box `css` selects holds what it shows (but the text of a field,
// which a field that narrow scrolls), and the page is no wider than the window: it never
// scrolls sideways.
async function holdsNarrow(css, name) {
  await screenshot(`narrow-${name}`);
  assert.deepEqual(await page(escapees, css, { ...leftAside, fieldText: true }), [], name);
  // What reaches past the window's right edge, when the page is wider than the window.
  const sideways = await page(() => {
    const { scrollWidth, clientWidth } = document.documentElement;
    if (scrollWidth <= clientWidth) return [];
    return [
      `the page is ${scrollWidth} px wide in a window of ${clientWidth}`,
      ...[...document.body.querySelectorAll('*')]
        .filter((element) => element.getBoundingClientRect().right > clientWidth + 0.5)
        .map(
          (element) =>
            `${element.tagName.toLowerCase()}.${element.className} "${element.textContent.trim().slice(0, 40)}"`,
        ),
    ];
  });
  assert.deepEqual(sideways, [], `${name}: sideways`);
}

// Whether the whole of the dialog box can be brought into view: its top at the layer's start,
// its bottom once the layer is scrolled to its end.
function dialogWithinReach() {
  const layer = document.querySelector('.modal-overlay');
  const box = layer.querySelector('.modal');
  layer.scrollTop = 0;
  const top = box.getBoundingClientRect().top;
  layer.scrollTop = layer.scrollHeight;
  const bottom = box.getBoundingClientRect().bottom;
  layer.scrollTop = 0;
  return top >= 0 && bottom <= innerHeight;
}

// Opens the dialog that a click on `css` shows, runs `check` on it, and closes it with its
// first button (Cancel); gives what `check` gave.
async function inDialog(css, name, check) {
  await page((css) => document.querySelector(css).click(), css);
  await eventually(() => page(() => !!document.querySelector('.modal')), name);
  const result = await check();
  await page(() => document.querySelector('.modal-actions button').click());
  await eventually(() => page(() => !document.querySelector('.modal')), `${name} to close`);
  return result;
}

async function dialogHoldsNarrow(css, name) {
  await inDialog(css, name, async () => {
    assert.ok(await page(dialogWithinReach), `${name}: out of reach`);
    await holdsNarrow('.modal', name);
  });
}

test('at 280 px no control or text runs past its card, the tabs or a dialog, and the page never scrolls sideways', async () => {
  await closeAll();
  await resizeTo(280);
  // The spaced gallery open: it is locked, and its annotation file is in its originals already.
  await openGallery('g-spaced');
  await openSettings();
  await holdsNarrow('.settings-modal', 'settings');
  await page(() => document.querySelector('.modal-close').click());
  await eventually(() => page(() => !document.querySelector('.modal')), 'Settings to close');

  await holdsNarrow('.tabs, .card', 'manage');
  await buildRow('g-spaced');
  await dialogHoldsNarrow(`${rowOf('g-spaced')} button`, 'delete');
  await dialogHoldsNarrow('.card .notice button', 'unlock');
  await dialogHoldsNarrow('button.selection-action-button:not(.primary)', 'conflict');

  await page(() => document.querySelectorAll('[role="tab"]')[0].click());
  await eventually(
    () => page(() => document.querySelectorAll('.card').length === 6),
    'the Create tab',
  );
  await page(() => document.querySelectorAll('.card')[1].scrollIntoView());
  await holdsNarrow('.tabs, .card', 'create');
  await page(() => document.querySelectorAll('input[name="watermark-kind"]')[1].click());
  await holdsNarrow('.card', 'create-logo');
  await page(() => document.querySelectorAll('input[name="watermark-kind"]')[0].click());

  await page(() => scrollTo(0, 0));
  await page(() => document.querySelector('.menu-trigger').click());
  await eventually(() => page(() => !!document.querySelector('.menu-list')), 'the menu');
  await holdsNarrow('.menu-list', 'menu');
  await page(() => document.querySelectorAll('.menu-list button')[1].click());
  await eventually(() => page(() => !!document.querySelector('.about-modal')), 'About');
  await holdsNarrow('.about-modal', 'about');
  await openLicences();
  await holdsNarrow('.licenses-modal', 'licences');
});

// The Licences dialog, from About's link, once its package table is in.
async function openLicences() {
  if (!(await page(() => !!document.querySelector('.about-modal')))) {
    await page(() => document.querySelector('.menu-trigger').click());
    await page(() => document.querySelectorAll('.menu-list button')[1].click());
    await eventually(() => page(() => !!document.querySelector('.about-modal')), 'About');
  }
  await page(() => document.querySelector('.about-modal .linklike').click());
  await eventually(
    () => page(() => !!document.querySelector('.licenses-body .license-table')),
    'the licences',
  );
}

// The rows of the licences' package table whose last cell, the licence, lies beyond the
// dialog's body sideways, and whether the body scrolls sideways at all.
function licencesOutOfView() {
  const body = document.querySelector('.licenses-body');
  const { left, right } = body.getBoundingClientRect();
  const rows = [...body.querySelectorAll('.license-table tr')];
  return {
    rows: rows.length,
    sideways: body.scrollWidth > body.clientWidth,
    outOfView: rows
      .filter((row) => {
        const licence = row.lastElementChild.getBoundingClientRect();
        return licence.left < left - 0.5 || licence.right > right + 0.5;
      })
      .map((row) => row.textContent),
  };
}

test('at 280 and 360 px every licence of the package table is in view without a sideways scroll', async () => {
  await closeAll();
  for (const width of [280, 360]) {
    await resizeTo(width);
    await openLicences();
    await page(() => document.querySelector('.license-table').scrollIntoView());
    await screenshot(`licences-${width}`);
    const { rows, sideways, outOfView } = await page(licencesOutOfView);
    assert.ok(rows > 10, `${width}: ${rows} rows`);
    assert.deepEqual({ sideways, outOfView }, { sideways: false, outOfView: [] }, `${width} px`);
    await closeAll();
  }
});

// Each line a text of `css` goes on to, by the character that begins it: that character, the
// one before it, and whether both are a name's: inside a value the page put into its sentence
// as an isolate, or anywhere in a path.
function lineStarts(css) {
  return [...document.querySelectorAll(css)].map((element) => {
    const wholeName = element.matches('.path');
    const characters = [];
    let depth = 0;
    const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      for (let i = 0; i < node.data.length; i++) {
        const character = node.data[i];
        if ('\u2066\u2067\u2068'.includes(character)) depth += 1;
        else if (character === '\u2069') depth -= 1;
        else {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          const box = [...range.getClientRects()].find(({ width }) => width > 0);
          characters.push({ character, box, inName: wholeName || depth > 0 });
        }
      }
    }
    const starts = [];
    let last;
    characters.forEach(({ character, box, inName }, i) => {
      if (!box || character.trim() === '') return;
      if (last && box.top >= last.bottom - 1) {
        const before = characters[i - 1];
        starts.push({ character, before: before.character, inName: inName && before.inName });
      }
      last = box;
    });
    return { text: element.textContent.slice(0, 40), starts };
  });
}

// The line starts of the texts `css` selects that a reader would not expect: a sign that
// follows its word, or a name's word broken elsewhere than at a blank or after a separator.
async function unexpectedBreaks(css, name) {
  await screenshot(name);
  const texts = await page(lineStarts, css);
  assert.ok(texts.length > 0, `${name}: nothing matches ${css}`);
  const faults = texts.flatMap(({ text, starts }) =>
    starts
      .filter(
        ({ character, before, inName }) =>
          '?!:;»'.includes(character) || (inName && before !== ' ' && !'_-./\\'.includes(before)),
      )
      .map((start) => ({ text, ...start })),
  );
  assert.deepEqual(faults, [], name);
  return texts.flatMap(({ starts }) => starts).filter(({ inName }) => inName).length;
}

// A publish of `name` from `folder` that the service stops after its first photo, for the
// Create tab's interruption warning, its log and its error line.
async function publishInterrupted(folder, name) {
  service
    .on('POST', '/galleries', { status: 201, json: { id: 'g-published', accessToken: 'tok-p' } })
    .on(
      'POST',
      '/galleries/g-published/photos',
      { status: 201, json: {} },
      { status: 503, body: 'down' },
    );
  mkdirSync(folder, { recursive: true });
  writePhotos(folder);
  // Names as a camera and an editor leave them, longer than a log line: the first photo's is
  // in the log as sent, the second's in the log as retried and in the error line.
  for (const [i, name] of readdirSync(folder).sort().entries()) {
    const extension = path.extname(name);
    const photo = `Mariage_Chantilly_premier-regard_IMG_000${i + 1}.final.v2${extension}`;
    renameSync(path.join(folder, name), path.join(folder, photo));
  }
  await page(() => document.querySelectorAll('[role="tab"]')[0].click());
  await eventually(
    () => page(() => document.querySelectorAll('.card').length === 6),
    'the Create tab',
  );
  await page(() => document.querySelector('.card .row button').click());
  await answerFolderDialog(folder);
  await eventually(
    () => page((folder) => document.querySelector('.card .path').textContent === folder, folder),
    'the chosen folder',
  );
  const field = await findByXPath(
    window.session,
    "(//section[contains(@class, 'card')])[4]//input",
  );
  await window.session.call('POST', `/element/${field}/value`, { text: name });
  await page(() => document.querySelector('.card button.primary').click());
  await eventually(() => page(() => !!document.querySelector('.warning')), 'the warning');
}

function dialogBreaks(css, name) {
  return inDialog(css, name, () => unexpectedBreaks('.modal h2, .modal p', name));
}

test('at 280, 360 and 420 px no line begins with a sign that follows its word, and names break only at a blank or after a separator', async () => {
  await closeAll();
  const photos = path.join(folders.base, 'Seances_2026', 'Lefevre-Dubois.parc', 'Selection_finale');
  await publishInterrupted(photos, separatedName);
  const card = '.card:has(.notice)';
  for (const width of [280, 360, 420]) {
    await resizeTo(width);
    await page(() => document.querySelectorAll('[role="tab"]')[0].click());
    await page(() => document.querySelector('.warning').scrollIntoView());
    // Each name is longer than any of these lines: each text that holds it breaks inside it.
    // The log's and the error line's file names too.
    const published = await unexpectedBreaks(
      '.warning p, .card .path, .card .log > div, .card .error',
      `breaks-${width}-interrupted`,
    );
    assert.ok(published > 0, `breaks-${width}-interrupted: no break inside the name`);
    await page(() => document.querySelectorAll('[role="tab"]')[1].click());
    for (const id of ['g-separated', 'g-blanked']) {
      const { name } = galleries.find((gallery) => gallery.id === id);
      const shot = `breaks-${width}-${id}`;
      await scrollListTo('end');
      await buildRow(id);
      await page((css) => document.querySelector(css).click(), rowOf(id));
      await eventually(
        () =>
          page((name) => !!document.querySelector('.card .link')?.textContent.includes(name), name),
        `${id} open in the Selections card`,
      );
      await page((css) => document.querySelector(css).scrollIntoView(), card);
      const breaks = [
        await unexpectedBreaks(`${card} p.hint:has(.link), ${card} .path`, `${shot}-selections`),
      ];
      // The row as it is drawn open: the two galleries end the list.
      await scrollListTo('end');
      await buildRow(id);
      breaks.push(
        await dialogBreaks(`${rowOf(id)} button`, `${shot}-delete`),
        await dialogBreaks(`${card} .notice button`, `${shot}-unlock`),
      );
      if (id === 'g-separated') {
        await eventually(
          () =>
            page(() => !!document.querySelector('button.selection-action-button:not(.primary)')),
          'the annotation download',
        );
        breaks.push(
          await dialogBreaks('button.selection-action-button:not(.primary)', `${shot}-conflict`),
        );
      }
      assert.ok(
        breaks.every((count) => count > 0),
        `${shot}: breaks inside the name ${breaks}`,
      );
    }
  }
});

// Rows that differ only by characters a desktop's fonts may lack, drawn from another font: the
// page's isolates and narrow no-break space (Nimbus Sans, which stands for Helvetica and
// Arial, has neither) and a capital few fonts hold (neither DejaVu Sans nor Noto Sans).
const plainRow = summary('g-plain', { name: 'Porto' });
const fallbackRows = [
  plainRow,
  summary('g-narrow-space', { name: 'Porto\u202f!' }),
  summary('g-isolated', { name: `Porto ${isolated('Ribeira')}` }),
  summary('g-capital', { name: 'Ẫu Porto' }),
  summary('g-referenced', { name: 'Porto', clientReference: 'REF 7' }),
  summary('g-referenced-capital', { name: 'Porto\u202f!', clientReference: 'Ẫ\u202f7' }),
];

// Each built row's height, its information column's, and each of that column's lines' with
// the line height its style gives it.
function rowHeights() {
  return [...document.querySelectorAll('.gallery-row')].map((row) => {
    const info = row.querySelector('.gallery-info');
    return {
      name: row.title,
      references: info.children.length === 3,
      row: row.getBoundingClientRect().height,
      info: info.getBoundingClientRect().height,
      lines: [...info.children].map((line) => ({
        drawn: line.getBoundingClientRect().height,
        lineHeight: parseFloat(getComputedStyle(line).lineHeight),
      })),
    };
  });
}

test('rows with and without a character drawn from a fallback font are of one height', async () => {
  await closeAll();
  service.on('GET', '/galleries', { json: { galleries: fallbackRows } });
  try {
    await showManage();
    await page(() => document.querySelector('.card > h2 + button').click());
    await eventually(
      () =>
        page(
          (count) => document.querySelectorAll('.gallery-row').length === count,
          fallbackRows.length,
        ),
      'the rows of the fallback characters',
    );
    for (const width of [800, 280]) {
      await resizeTo(width);
      await page(() => document.querySelector('.gallery-list').scrollIntoView());
      await screenshot(`fallback-${width}`);
      const rows = await page(rowHeights);
      // One measure per kind of row, and per line: the plain row's where it has that line.
      for (const references of [false, true]) {
        const kind = rows.filter((row) => row.references === references);
        const [first] = kind;
        for (const { name, row, info } of kind)
          assert.deepEqual(
            { name, row, info },
            { name, row: first.row, info: first.info },
            `${width} px`,
          );
      }
      const [plain] = rows;
      const lines = rows.flatMap(({ name, lines }) =>
        lines.map((line, i) => ({ name, line: i, ...line })),
      );
      for (const { name, line, drawn, lineHeight } of lines) {
        // A line is one or more of its line heights, whatever font draws its characters, each
        // laid out to a whole pixel.
        const count = Math.round(drawn / lineHeight);
        assert.ok(
          count >= 1 && Math.abs(drawn - count * lineHeight) < count,
          `${width} px: line ${line} of ${name} is ${drawn} px at a line height of ${lineHeight}`,
        );
        if (line === 0) assert.equal(drawn, plain.lines[0].drawn, `${width} px: name of ${name}`);
      }
    }
    // A name copied from a line of the page, between its isolates, finds its gallery.
    await resizeTo(800);
    await pasteInto(window.session, '.gallery-filter', isolated('Porto\u202f!'));
    await eventually(
      () =>
        page(() =>
          [...document.querySelectorAll('.gallery-row')].map(({ title }) => title).join(' | '),
        ).then((titles) => titles === 'Porto\u202f! | Porto\u202f!'),
      'the rows the pasted name finds',
    );
  } finally {
    service.on('GET', '/galleries', { json: { galleries } });
  }
});
