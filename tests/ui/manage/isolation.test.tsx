// Texts from outside (gallery names, file names, the service's own messages) put into the page's
// sentences stand each in a directional isolate, whatever controls or script they carry: the
// page's words around them are exactly the catalogue's and cannot be reordered by them.
import { screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, expect, test } from 'vitest';
import { en } from '../../../ui/src/i18n/en';
import type { GallerySummary } from '../../../ui/src/manage/types';
import { installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { gallery, photo } from './fixtures';
import { emitAnnotation, emitExport, renderManage, settle } from './harness';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('store_api_key', () => null);
});
afterEach(() => shell.uninstall());

const firstStrongIsolate = '\u2068';
const isolateInitiators = new Set(['\u2066', '\u2067', '\u2068']);
const popDirectionalIsolate = '\u2069';

// The characters of bidirectional class B, each the end of a paragraph.
const paragraphSeparators = new Set(['\n', '\r', '\u001c', '\u001d', '\u001e', '\u0085', '\u2029']);

/**
 * The isolates of `text`, each initiator with its matching pop (by the bidirectional algorithm's
 * own pairing, in which a paragraph's end ends every isolate still open), or undefined when an
 * initiator or a pop is left unmatched.
 */
function isolatePairs(text: string): [number, number][] | undefined {
  const open: number[] = [];
  const pairs: [number, number][] = [];
  let unmatched = false;
  [...text].forEach((character, index) => {
    if (isolateInitiators.has(character)) open.push(index);
    else if (character === popDirectionalIsolate) {
      const start = open.pop();
      if (start === undefined) unmatched = true;
      else pairs.push([start, index]);
    } else if (paragraphSeparators.has(character) && open.length > 0) {
      unmatched = true;
      open.length = 0;
    }
  });
  return unmatched || open.length > 0 ? undefined : pairs;
}

/**
 * Whether `shown` is `template` with `value` in place of its placeholder, the value (its
 * paragraph separators shown as spaces) inside an isolate of its own whose removal leaves
 * exactly the template's other words.
 */
function standsIsolated(shown: string, template: string, value: string): boolean {
  const characters = [...shown];
  const pairs = isolatePairs(shown);
  if (pairs === undefined) return false;
  const words = template.replace(/\{\{\w+\}\}/, '');
  const valueShown = [...value]
    .map((character) => (paragraphSeparators.has(character) ? ' ' : character))
    .join('');
  return pairs.some(([start, end]) => {
    const inside = characters.slice(start + 1, end).join('');
    const outside = characters.slice(0, start).join('') + characters.slice(end + 1).join('');
    return (
      characters[start] === firstStrongIsolate && inside.includes(valueShown) && outside === words
    );
  });
}

const outsideTexts = [
  ['a right-to-left override', 'A\u202Eb'],
  ['an isolate it never closes', '\u2067x'],
  ['an Arabic name', 'زفاف مريم وعلي'],
  ['a left-to-right override', 'a\u202Db'],
  ['a close it never opened', 'x\u2069\u202Ey'],
  ...[
    ['a line feed', '\n'],
    ['a carriage return', '\r'],
    ['a file separator', '\u001C'],
    ['a group separator', '\u001D'],
    ['a record separator', '\u001E'],
    ['a next-line character', '\u0085'],
    ['a paragraph separator', '\u2029'],
  ].map(([name, separator]) => [`${name} before an override`, `A${separator}\u202Eb`] as const),
] as const;

const modalText = () => document.querySelector('.modal p')!.textContent;
const logLines = () =>
  [...document.querySelectorAll('.card .log > *')].map((line) => line.textContent);
const row = () => document.querySelector<HTMLElement>('.gallery-row')!;
const card = () =>
  within(screen.getByRole('heading', { name: 'Selections and annotations' }).parentElement!);

async function showList(list: GallerySummary[]) {
  shell.on('list_galleries', () => list);
  shell.on('fetch_selections', () => [photo('IMG_1.jpg')]);
  shell.on('fetch_annotated_photos', () => [photo('IMG_1.jpg', { text: 'warmer' })]);
  renderManage();
  await settle();
}

/** The gallery g1 open, its originals and export folders chosen. */
async function openForExport(name = 'Lisbon') {
  localStorage.setItem('varaza:gallery-source-folders', JSON.stringify({ g1: '/photos/lisbon' }));
  await showList([gallery('g1', { name, annotatedCount: 1, lockedAt: '2026-12-10T08:00:00Z' })]);
  await userEvent.click(row());
  await settle();
  shell.on('plugin:dialog|open', () => '/exports/lisbon');
  await userEvent.click(card().getByRole('button', { name: 'Choose export folder' }));
  await settle();
}

const surfaces: { surface: string; template: string; show(value: string): Promise<string> }[] = [
  {
    surface: 'the delete confirmation',
    template: en.galleries.confirmDelete,
    async show(name) {
      await showList([gallery('g1', { name })]);
      await userEvent.click(within(row()).getByRole('button', { name: 'Delete' }));
      return modalText();
    },
  },
  {
    surface: 'the unlock confirmation',
    template: en.galleries.confirmUnlock,
    async show(name) {
      await openForExport(name);
      await userEvent.click(card().getByRole('button', { name: 'Unlock' }));
      return modalText();
    },
  },
  {
    surface: "the Selections card's gallery link",
    template: '{{name}} ↗',
    async show(name) {
      await openForExport(name);
      return card().getByRole('link').textContent;
    },
  },
  {
    surface: 'the conflict prompt',
    template: en.selections.conflictBody,
    async show(fileName) {
      await openForExport();
      shell.on('precheck_export_conflicts', () => [fileName]);
      await userEvent.click(card().getByRole('button', { name: 'Export selected originals' }));
      await settle();
      return modalText();
    },
  },
  {
    surface: 'an export log line',
    template: en.selections.logDone,
    async show(fileName) {
      await openForExport();
      emitExport(shell, { status: 'fileDone', fileName, index: 1, total: 1 });
      return logLines().at(-1)!;
    },
  },
  {
    surface: 'a download log line',
    template: en.selections.logSkipped,
    async show(fileName) {
      await openForExport();
      emitAnnotation(shell, { status: 'fileSkipped', fileName, index: 1, total: 1 });
      return logLines().at(-1)!;
    },
  },
  {
    surface: 'an error line quoting the service',
    template: en.errors.galleriesFetchFailed,
    async show(detail) {
      shell.on('list_galleries', () => {
        throw new Refusal({ code: 'galleriesFetchFailed', detail });
      });
      renderManage();
      await settle();
      return document.querySelector('.error')!.textContent;
    },
  },
];

test.each(
  surfaces.flatMap(({ surface, template, show }) =>
    outsideTexts.map(([what, value]) => ({ surface, what, template, show, value })),
  ),
)('$surface: $what stands in an isolate', async ({ template, show, value }) => {
  const shown = await show(value);
  expect({ shown, isolated: standsIsolated(shown, template, value) }).toEqual({
    shown,
    isolated: true,
  });
});
