// What a user does in the application's page, for the real-window tests: read texts, click
// what a label names, type or paste into a field, answer the folder dialog, and the folder of
// photos and the secret store a fresh start needs.
import { execFile, execFileSync, spawn } from 'node:child_process';
import { createHash, randomUUID } from 'node:crypto';
import { once } from 'node:events';
import { readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { promisify } from 'node:util';

import { buildDir, eventually, loadedMachineWaitMs, userEnvironment } from './webdriver.mjs';

const run = promisify(execFile);
export const xdotool = (...args) =>
  run('xdotool', args, { timeout: loadedMachineWaitMs }).then((r) => r.stdout.trim());

// A text from outside as the page puts it into its own words: inside a directional isolate,
// so that it cannot reorder them.
export const isolated = (text) => `\u2068${text}\u2069`;

export const sha256Of = (bytes) => createHash('sha256').update(bytes).digest('hex');
// Every file of a folder by name, with its content's digest.
export const snapshot = (folder) =>
  Object.fromEntries(
    readdirSync(folder)
      .sort()
      .map((name) => [name, sha256Of(readFileSync(path.join(folder, name)))]),
  );

// A JPEG, a PNG, a WebP, a TIFF with an EXIF orientation, all 640 × 480, and a text file.
export const writePhotos = (folder) =>
  execFileSync(path.join(buildDir, 'varaza-test-write-photos'), [folder]);

// gnome-keyring on the test's session bus, unlocked as a login would.
export function unlockKeyring(folders) {
  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
}

// Loads the page again (to read a key just stored, as a start does) and waits for the new
// page to draw, not the old one still on view.
export async function reloadPage(session) {
  await session.run(() => {
    window.beforeReload = true;
    setTimeout(() => location.reload());
  });
  await eventually(
    () =>
      session
        .run(() => !window.beforeReload && !!document.querySelector('.tabs'))
        .catch(() => false),
    'the page to load again',
  );
}

const missingKeyNotice =
  'Enter your API key in Settings to publish galleries and manage your account.';

// Waits for a start of the page that found the key in the secret store. The page waits about
// a second for the store and goes on without a key when it answers later, as it may on a
// machine whose every core is busy; such a start is followed by another, as a user would
// restart, until one finds the key (a key that is never found still fails the test).
export async function waitForStoredKey(session) {
  await eventually(async () => {
    const missing = await session.run(
      (text) =>
        [...document.querySelectorAll('.notice span')].some((line) => line.textContent === text),
      missingKeyNotice,
    );
    if (!missing) return true;
    await reloadPage(session);
    return false;
  }, 'a start of the page that finds the stored key');
}

// Puts `text` on the display's clipboard, as a copy in another program does. xclip stays
// behind as the clipboard's owner until the display ends; its exit does not mean the X server
// has taken its claim yet, so the clipboard is read back until it holds the text.
export async function copyToClipboard(text) {
  const owner = spawn('xclip', ['-selection', 'clipboard'], {
    stdio: ['pipe', 'ignore', 'ignore'],
  });
  owner.stdin.end(text);
  await once(owner, 'exit');
  await eventually(async () => (await clipboardText()) === text, 'the clipboard to hold the text');
}

// What the display's clipboard holds, or null while nothing answers for it.
const clipboardText = () =>
  run('xclip', ['-o', '-selection', 'clipboard'], { timeout: loadedMachineWaitMs }).then(
    (r) => r.stdout,
    () => null,
  );

// Pastes `text` into the field of `css` with Ctrl+A and Ctrl+V, replacing what it held: the
// whole text in one input event, as a user's paste gives it, where typing gives one a key
// and a page that waits for a field to settle could take the first letters for the text.
export async function pasteInto(session, css, text) {
  await copyToClipboard(text);
  await inField(session, css, [...withControl('a'), ...withControl('v')]);
  await eventually(
    () => session.run((css, text) => document.querySelector(css)?.value === text, css, text),
    `the pasted text in ${css}`,
  );
}

// Empties the field of `css` as a user does, with Ctrl+A and Backspace.
export async function emptyField(session, css) {
  await inField(session, css, [...withControl('a'), ...pressed('\uE003')]);
  await eventually(
    () => session.run((css) => document.querySelector(css)?.value === '', css),
    `${css} emptied`,
  );
}

// WebDriver's key actions of pressing `key`, and of pressing it with Control held.
const pressed = (key) => [
  { type: 'keyDown', value: key },
  { type: 'keyUp', value: key },
];
const control = '\uE009';
const withControl = (key) => [
  { type: 'keyDown', value: control },
  ...pressed(key),
  { type: 'keyUp', value: control },
];

// Clicks the field of `css` and gives it the key `actions`.
async function inField(session, css, actions) {
  await session.click(await session.find(css));
  await session.call('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  await session.call('DELETE', '/actions');
}

// The ids of the windows on view whose title is exactly `title`; [] when there is none.
export const visibleWindowsNamed = (title) =>
  xdotool('search', '--onlyvisible', '--name', `^${title}$`).then(
    (ids) => ids.split('\n').filter(Boolean),
    () => [],
  );

// The folder dialog's window while it is on view, else ''.
const visibleFolderDialog = () => visibleWindowsNamed('Choose a folder').then(([id]) => id ?? '');

// The text of the dialog's focused field, copied out as a user would copy it. The clipboard
// holds a mark of the test's own first, so that the copy is seen to arrive.
async function focusedFieldText() {
  const mark = `before the copy ${randomUUID()}`;
  await copyToClipboard(mark);
  await xdotool('key', '--clearmodifiers', 'ctrl+a', 'ctrl+c');
  return eventually(async () => {
    const text = await clipboardText();
    return text !== null && text !== mark && { text };
  }, "the copied text of the folder dialog's field").then(({ text }) => text);
}

// Answers the folder dialog: `folder` typed into its location field, or, without one, the
// folder the dialog opened in. Each step waits for what shows it was taken: the dialog's
// window, its focus, the field's text, the window gone.
export async function answerFolderDialog(folder) {
  const dialog = await eventually(visibleFolderDialog, 'the folder dialog');
  await xdotool('windowfocus', '--sync', dialog);
  if (folder !== undefined) {
    // A dialog with no last folder opens on Recent, where a typed path is only a search:
    // Home first, as a user would. The closing slash names the folder itself, which the
    // first Return chooses; without it, whether Return chooses the folder or goes into it
    // depends on whether the dialog has listed its parent yet.
    const typed = folder.endsWith('/') ? folder : `${folder}/`;
    await xdotool('key', '--clearmodifiers', 'alt+Home');
    // On a busy machine the location field can open after the path's first keys have gone
    // elsewhere: the field is read back, and a path that did not arrive whole is typed again,
    // as a user who sees it would.
    for (let attempt = 1; ; ++attempt) {
      await xdotool('key', '--clearmodifiers', 'ctrl+l', 'ctrl+a');
      await xdotool('type', '--delay', '5', typed);
      const field = await focusedFieldText();
      if (field === typed) break;
      if (attempt === 3)
        throw new Error(`the folder dialog's location field holds ${JSON.stringify(field)}`);
    }
  }
  // One Return, sent to the dialog's own window: a key that came once the dialog had gone
  // would reach the page below it.
  await xdotool('key', '--window', dialog, 'Return');
  await eventually(async () => (await visibleFolderDialog()) === '', 'the folder dialog to close');
}

// A page function (session.run(escapees, css, except)): for each box `css` selects, the box
// when its content is wider than it, then every element inside it that reaches past its left
// or right edge, or, short of that, whose text runs out of the element's own box sideways; a
// selector that matches nothing is a fault too. `except` leaves out what a caller's screen
// holds on purpose: `clipped`, what a scrolling or clipping box inside the box holds (its own
// affair); `hidden`, elements hidden by `visibility`; `textOfParents`, the text of elements
// with children; `textOfUnsized`, the text of elements with no inner width; `fieldText`, the
// text of a text field, which the field scrolls within itself; `boxByOnePixel`, a box whose
// content is wider by a single pixel.
export function escapees(css, except = {}) {
  const describe = (element) =>
    `${element.tagName.toLowerCase()}.${element.className} "${element.textContent.trim().slice(0, 40)}"`;
  const boxes = [...document.querySelectorAll(css)];
  if (boxes.length === 0) return [`nothing matches ${css}`];
  const faults = [];
  for (const box of boxes) {
    if (box.scrollWidth > box.clientWidth + (except.boxByOnePixel ? 1 : 0))
      faults.push(`box ${describe(box)}`);
    const bounds = box.getBoundingClientRect();
    const clipped = (element) => {
      for (let up = element.parentElement; up && up !== box; up = up.parentElement) {
        if (getComputedStyle(up).overflowX !== 'visible') return true;
      }
      return false;
    };
    for (const element of box.querySelectorAll('*')) {
      const rect = element.getBoundingClientRect();
      if (rect.width === 0) continue;
      if (except.hidden && getComputedStyle(element).visibility === 'hidden') continue;
      if (except.clipped && clipped(element)) continue;
      if (rect.right > bounds.right + 0.5 || rect.left < bounds.left - 0.5) {
        faults.push(describe(element));
      } else if (
        element.scrollWidth > element.clientWidth + 1 &&
        getComputedStyle(element).overflowX === 'visible' &&
        !(except.textOfParents && element.children.length > 0) &&
        !(except.textOfUnsized && element.clientWidth === 0) &&
        !(except.fieldText && element.matches('input, textarea'))
      ) {
        faults.push(`text of ${describe(element)}`);
      }
    }
  }
  return faults;
}

export class PageUser {
  constructor(session) {
    this.session = session;
  }

  // The texts of the elements of `css`, as a user reads them.
  texts(css) {
    return this.session.run(
      (css) => [...document.querySelectorAll(css)].map((e) => e.textContent.trim()),
      css,
    );
  }

  // The error lines on view, each with the card it stands in (named by its heading, or, for
  // a card without one, its first button).
  errorLines() {
    return this.session.run(() =>
      [...document.querySelectorAll('.error')].map((line) => {
        const card = line.closest('.card');
        const name =
          card?.querySelector('h2')?.textContent ??
          card?.querySelector('button')?.textContent ??
          null;
        return { card: name, text: line.textContent };
      }),
    );
  }

  // The element of tag (or XPath step) `step` whose text is `label`.
  async byText(step, label) {
    const element = await this.session.call('POST', '/element', {
      using: 'xpath',
      value: `//${step}[normalize-space(.)=${JSON.stringify(label)}]`,
    });
    return Object.values(element)[0];
  }

  async click(step, label) {
    await this.session.click(await this.byText(step, label));
  }

  async type(css, value) {
    const element = await this.session.find(css);
    await this.session.call('POST', `/element/${element}/clear`, {});
    await this.session.call('POST', `/element/${element}/value`, { text: value });
  }

  async paste(css, value) {
    await pasteInto(this.session, css, value);
  }

  async chooseFolder(folder) {
    await answerFolderDialog(folder);
  }

  // Clicks `label` and answers the folder dialog it opens with `folder`.
  async pickFolder(label, folder) {
    await this.click('button', label);
    await this.chooseFolder(folder);
    await eventually(async () => (await this.texts('.path')).includes(folder), `${folder} on view`);
  }
}
