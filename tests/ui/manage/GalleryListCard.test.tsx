import { act, fireEvent, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { GallerySummary } from '../../../ui/src/manage/types';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { gallery } from './fixtures';
import { renderManage, settle } from './harness';
import { startIn } from '../support/catalogueTexts';
import { isolated } from '../support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('store_api_key', () => null);
  shell.on('fetch_selections', () => []);
  shell.on('fetch_annotated_photos', () => []);
});
afterEach(() => shell.uninstall());

const refresh = () => screen.getByRole('button', { name: /Refresh list|Loading…/ });
const rowNames = () =>
  screen
    .queryAllByRole('button', { name: /^View selections: / })
    .map((row) =>
      row.getAttribute('aria-label')!.replace(/^View selections: \u2068(.*)\u2069$/s, '$1'),
    );
const rowLabel = (name: string) => `View selections: ${isolated(name)}`;
const listBox = () => document.querySelector<HTMLElement>('.gallery-list')!;

function serve(list: GallerySummary[]) {
  shell.on('list_galleries', () => list);
}

async function scrollTo(top: number) {
  const box = listBox();
  box.scrollTop = top;
  fireEvent.scroll(box);
  await settle();
}

describe('loading and the key', () => {
  test('a stored key loads at once; Refresh reads "Loading…" until the answer', async () => {
    const answer = deferred<GallerySummary[]>();
    shell.on('list_galleries', () => answer.promise);
    renderManage('key-1');
    await settle();
    expect(shell.callsOf('list_galleries').map((c) => c.args)).toEqual([
      { serverUrl: expect.any(String) as unknown, apiKey: 'key-1' },
    ]);
    expect(refresh().textContent).toBe('Loading…');
    expect(refresh()).toHaveProperty('disabled', true);
    answer.resolve([]);
    await settle();
    expect(refresh().textContent).toBe('Refresh list');
    expect(screen.getByText('No gallery published yet.')).toBeTruthy();
  });

  test('without a key nothing loads and Refresh is disabled', async () => {
    serve([]);
    renderManage('  ');
    await settle();
    expect(shell.callsOf('list_galleries')).toEqual([]);
    expect(refresh()).toHaveProperty('disabled', true);
    expect(screen.queryByText('No gallery published yet.')).toBeNull();
  });

  describe('settling', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    const typeKey = (text: string) =>
      fireEvent.change(screen.getByLabelText('API key'), { target: { value: text } });
    const wait = async (ms: number) => {
      await act(async () => {
        await vi.advanceTimersByTimeAsync(ms);
      });
    };
    const loadedKeys = () => shell.callsOf('list_galleries').map((c) => c.args.apiKey);

    test.each<[string, (string | number)[], string[]]>([
      ['a key changed and restored within the delay', ['other', 100, 'key-1', 500], ['key-1']],
      [
        'changed, settled, then restored',
        ['other', 450, 'key-1', 450],
        ['key-1', 'other', 'key-1'],
      ],
      ['typed in steps, settling once', ['k', 100, 'ke', 100, 'key-2', 399], ['key-1']],
      ['typed in steps, then left alone', ['k', 100, 'key-2', 400], ['key-1', 'key-2']],
      ['cleared and typed again', ['', 500, 'key-1', 500], ['key-1']],
      ['emptied: nothing settles', ['', 1000], ['key-1']],
    ])('%s', async (_, steps, expected) => {
      serve([]);
      renderManage('key-1');
      await wait(0);
      for (const step of steps) {
        if (typeof step === 'string') typeKey(step);
        else await wait(step);
      }
      expect(loadedKeys()).toEqual(expected);
    });

    test('an answer for a key changed meanwhile is dropped, and Refresh leaves "Loading…"', async () => {
      const answers: Record<string, ReturnType<typeof deferred<GallerySummary[]>>> = {};
      shell.on('list_galleries', (args) => (answers[String(args.apiKey)] = deferred()).promise);
      renderManage('key-1');
      await wait(0);
      typeKey('key-2');
      await wait(400);
      answers['key-2']!.resolve([gallery('new')]);
      await wait(0);
      expect(rowNames()).toEqual(['Gallery new']);
      answers['key-1']!.resolve([gallery('old')]);
      await wait(0);
      expect(rowNames()).toEqual(['Gallery new']);
      expect(refresh().textContent).toBe('Refresh list');
    });

    test.each([
      ['answer', (d: ReturnType<typeof deferred<GallerySummary[]>>) => d.resolve([gallery('old')])],
      [
        'failure',
        (d: ReturnType<typeof deferred<GallerySummary[]>>) => d.reject({ code: 'unauthorized' }),
      ],
    ])('a dropped %s for an emptied key leaves no "Loading…" and no trace', async (_, end) => {
      const answer = deferred<GallerySummary[]>();
      shell.on('list_galleries', () => answer.promise);
      renderManage('key-1');
      await wait(0);
      expect(refresh().textContent).toBe('Loading…');
      typeKey('');
      await wait(0);
      expect(refresh().textContent).toBe('Refresh list');
      end(answer);
      await wait(0);
      expect(rowNames()).toEqual([]);
      expect(document.querySelector('.error')).toBeNull();
    });
  });

  test('a failed load shows its error and keeps the list shown', async () => {
    serve([gallery('a')]);
    renderManage();
    await settle();
    shell.on('list_galleries', () => {
      throw new Refusal({ code: 'galleriesFetchFailed', detail: 'HTTP 502' });
    });
    await userEvent.click(refresh());
    expect(
      screen.getByText(`Could not fetch your galleries (${isolated('HTTP 502')})`).className,
    ).toBe('error');
    expect(rowNames()).toEqual(['Gallery a']);
    serve([gallery('a')]);
    await userEvent.click(refresh());
    expect(document.querySelector('.error')).toBeNull();
  });
});

describe('rows', () => {
  test.each<[string, Partial<GallerySummary>, string[], boolean]>([
    ['plain', {}, ['Gallery g', '3/40 selected'], false],
    [
      'with everything',
      { clientReference: 'REF-7', targetSelectionCount: 20, annotatedCount: 1, lockedAt: 'x' },
      [
        'Gallery g',
        `Client ref.: ${isolated('REF-7')}`,
        '3/40 selected\u00a0· target: 20\u00a0· 1 comment\u00a0· Locked',
      ],
      true,
    ],
    ['an empty reference', { clientReference: '' }, ['Gallery g', '3/40 selected'], false],
    [
      'a reference of one space',
      { clientReference: ' ', annotatedCount: 2 },
      ['Gallery g', `Client ref.: ${isolated(' ')}`, '3/40 selected\u00a0· 2 comments'],
      true,
    ],
  ])('%s', async (_, fields, lines, tall) => {
    serve([gallery('g', { selectedCount: 3, ...fields })]);
    renderManage();
    await settle();
    const row = screen.getByRole('button', { name: rowLabel('Gallery g') });
    const info = row.querySelector('.gallery-info')!;
    expect([...info.children].map((line) => line.textContent)).toEqual(lines);
    expect(row.style.height).toBe(tall ? '72px' : '56px');
    expect(row.className).toBe('row gallery-row');
    expect(row.tabIndex).toBe(0);
  });

  // The label is one text of the catalogue, the language's own colon with it.
  describe('in each language', () => {
    afterEach(() => startIn('en'));
    test.each([
      ['en', 'View selections: '],
      ['fr', 'Voir les sélections\u00a0: '],
      ['es', 'Ver las selecciones: '],
      ['pt', 'Ver as seleções: '],
    ])('in %s the row is labelled %j and the name', async (language, label) => {
      startIn(language);
      serve([gallery('g', { name: 'Été à Lisbonne' })]);
      renderManage();
      await settle();
      expect(document.querySelector('.gallery-row')!.getAttribute('aria-label')).toBe(
        `${label}${isolated('Été à Lisbonne')}`,
      );
    });
  });

  test.each([
    ['a click', async (row: HTMLElement) => userEvent.click(row)],
    [
      'Enter',
      async (row: HTMLElement) => {
        row.focus();
        await userEvent.keyboard('{Enter}');
      },
    ],
    [
      'Space',
      async (row: HTMLElement) => {
        row.focus();
        await userEvent.keyboard(' ');
      },
    ],
  ])('%s on a row opens its gallery and marks it', async (_, press) => {
    serve([gallery('a'), gallery('b')]);
    renderManage();
    await settle();
    await press(screen.getByRole('button', { name: rowLabel('Gallery b') }));
    await settle();
    const row = screen.getByRole('button', { name: rowLabel('Gallery b') });
    expect(row.className).toBe('row gallery-row active');
    expect(row.querySelector('.gallery-active-hint')!.textContent).toBe('Shown below');
    expect(shell.callsOf('fetch_selections').map((c) => c.args.galleryId)).toEqual(['b']);
  });

  test("a long name stays whole in the row's label and tooltip", async () => {
    const name = 'Wedding of Alexandra Montgomery and Christopher Wellington'.repeat(3);
    serve([gallery('g', { name })]);
    renderManage();
    await settle();
    expect(screen.getByRole('button', { name: rowLabel(name) })).toHaveProperty('title', name);
  });

  test('repeated ids: every kept row drawn once, in order, and each opens the gallery it names', async () => {
    serve([
      gallery('a', { name: 'Alpha', accessToken: 'tok-alpha' }),
      gallery('b', { name: 'Bravo' }),
      gallery('c', { name: 'Charlie' }),
      gallery('a', { name: 'Delta', accessToken: 'tok-delta' }),
      gallery('d', { name: 'Echo' }),
    ]);
    renderManage();
    await settle();
    const field = screen.getByPlaceholderText('Filter by name or reference…');
    for (const [text, kept] of [
      ['e', ['Charlie', 'Delta', 'Echo']],
      ['ch', ['Charlie', 'Echo']],
      ['delta', ['Delta']],
      ['', ['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo']],
    ] as const) {
      fireEvent.change(field, { target: { value: text } });
      expect(rowNames(), text).toEqual(kept);
    }
    const selectionsCard = () =>
      within(
        screen.getByRole('heading', { name: 'Selections and annotations' }).closest('section')!,
      );
    for (const name of ['Delta', 'Alpha']) {
      await userEvent.click(screen.getByRole('button', { name: rowLabel(name) }));
      await settle();
      const link = selectionsCard().getByRole('link', { name: `${isolated(name)} ↗` });
      expect(link.getAttribute('href')).toMatch(new RegExp(`/g/tok-${name.toLowerCase()}$`));
    }
  });

  test('Enter on Delete opens the confirmation and leaves the active gallery', async () => {
    serve([gallery('a'), gallery('b')]);
    renderManage();
    await settle();
    await userEvent.click(screen.getByRole('button', { name: rowLabel('Gallery a') }));
    const row = screen.getByRole('button', { name: rowLabel('Gallery b') });
    within(row).getByRole('button', { name: 'Delete' }).focus();
    await userEvent.keyboard('{Enter}');
    expect(screen.getByText('Delete this gallery?')).toBeTruthy();
    expect(shell.callsOf('fetch_selections').map((c) => c.args.galleryId)).toEqual(['a']);
  });
});

describe('the filter', () => {
  const galleries = [
    gallery('1', { name: 'SUMMER wedding' }),
    gallery('2', { name: 'Portraits', clientReference: 'ref-summer', lockedAt: 'x' }),
    gallery('3', { name: 'Autumn', clientReference: 'REF-9' }),
    ...Array.from({ length: 40 }, (_, i) => gallery(`x${i}`, { name: `Other ${i}` })),
  ];

  test.each<[string, boolean, string[] | 'none']>([
    ['  Summer ', false, ['SUMMER wedding', 'Portraits']],
    ['summer', true, ['Portraits']],
    ['ref-', false, ['Portraits', 'Autumn']],
    ['no such gallery', false, 'none'],
  ])('%j, locked only %s', async (text, lockedOnly, expected) => {
    serve(galleries);
    renderManage();
    await settle();
    await userEvent.type(screen.getByPlaceholderText('Filter by name or reference…'), text);
    if (lockedOnly) await userEvent.click(screen.getByLabelText('Locked galleries only'));
    if (expected === 'none') {
      expect(screen.getByText('No gallery matches this filter.')).toBeTruthy();
      expect(document.querySelector('.gallery-list')).toBeNull();
    } else {
      expect(rowNames()).toEqual(expected);
    }
  });

  test('a new filter scrolls to the top; outer spaces and case do not', async () => {
    serve(galleries);
    renderManage();
    await settle();
    const field = screen.getByPlaceholderText('Filter by name or reference…');
    await userEvent.type(field, 'r');
    await scrollTo(600);
    expect(rowNames()[0]).not.toBe('SUMMER wedding');
    await userEvent.type(field, ' ');
    fireEvent.change(field, { target: { value: ' R ' } });
    expect(listBox().scrollTop).toBe(600);
    fireEvent.change(field, { target: { value: ' Re ' } });
    expect(listBox().scrollTop).toBe(0);
    expect(rowNames()[0]).toBe('Portraits');
    await scrollTo(600);
    await userEvent.click(screen.getByLabelText('Locked galleries only'));
    expect(listBox().scrollTop).toBe(0);
  });

  test('an empty answer hides the filter but keeps it for the galleries that come back', async () => {
    serve(galleries);
    renderManage();
    await settle();
    await userEvent.type(screen.getByPlaceholderText('Filter by name or reference…'), 'autumn');
    serve([]);
    await userEvent.click(refresh());
    expect(screen.queryByPlaceholderText('Filter by name or reference…')).toBeNull();
    serve(galleries);
    await userEvent.click(refresh());
    expect(rowNames()).toEqual(['Autumn']);
  });
});

describe('the virtual list', () => {
  const built = () => {
    const rows = screen.queryAllByRole('button', { name: /^View selections: / });
    return {
      first: rows[0]?.getAttribute('aria-label'),
      count: rows.length,
      tops: rows.map((r) => r.style.top),
    };
  };

  test.each<[string, number, (i: number) => Partial<GallerySummary>, number, string, number]>([
    ['100 rows at the top', 100, () => ({}), 0, 'Gallery 0', 11],
    ['100 rows at 1000 px', 100, () => ({}), 1000, 'Gallery 14', 14],
    ['10,000 rows at 280,000 px', 10_000, () => ({}), 280_000, 'Gallery 4996', 15],
    [
      '10,000 mixed rows at 64,000 px',
      10_000,
      (i) => (i % 2 ? { clientReference: 'R' } : {}),
      64_000,
      'Gallery 997',
      12,
    ],
  ])('%s', async (_, count, fields, top, first, builtCount) => {
    serve(Array.from({ length: count }, (_, i) => gallery(String(i), fields(i))));
    renderManage();
    await settle();
    await scrollTo(top);
    expect(built().first).toBe(rowLabel(first));
    expect(built().count).toBe(builtCount);
  });

  test('a 56/72/56 list: offsets, sizer and every row built', async () => {
    serve([gallery('a'), gallery('b', { clientReference: 'R' }), gallery('c')]);
    renderManage();
    await settle();
    expect(built().tops).toEqual(['0px', '56px', '128px']);
    expect((document.querySelector('.gallery-list-sizer') as HTMLElement).style.height).toBe(
      '184px',
    );
  });
});

describe('rows taller than their own height', () => {
  // The web view's measure of each information column, as ResizeObserver reports it.
  class DrawnColumns {
    static observers: DrawnColumns[] = [];
    readonly observed = new Set<Element>();
    constructor(readonly report: ResizeObserverCallback) {
      DrawnColumns.observers.push(this);
    }
    observe(target: Element) {
      this.observed.add(target);
    }
    unobserve(target: Element) {
      this.observed.delete(target);
    }
    disconnect() {
      this.observed.clear();
    }
  }
  beforeEach(() => {
    DrawnColumns.observers = [];
    vi.stubGlobal('ResizeObserver', DrawnColumns);
  });
  afterEach(() => vi.unstubAllGlobals());

  const draw = (name: string, blockSize: number) => {
    const info = screen
      .getByRole('button', { name: rowLabel(name) })
      .querySelector('.gallery-info')!;
    const observer = DrawnColumns.observers.find(({ observed }) => observed.has(info))!;
    const entry = {
      target: info,
      borderBoxSize: [{ blockSize, inlineSize: 300 }],
      contentRect: { height: blockSize },
    };
    act(() => observer.report([entry as unknown as ResizeObserverEntry], observer));
  };
  const layout = () => ({
    tops: [...document.querySelectorAll<HTMLElement>('.gallery-row')].map((row) => row.style.top),
    heights: [...document.querySelectorAll<HTMLElement>('.gallery-row')].map(
      (row) => row.style.height,
    ),
    sizer: document.querySelector<HTMLElement>('.gallery-list-sizer')!.style.height,
  });

  test('a row whose lines wrap is as high as they are, the rows below it moved down, until they fit again', async () => {
    serve([gallery('a'), gallery('b', { clientReference: 'R' }), gallery('c')]);
    renderManage();
    await settle();
    draw('Gallery b', 60);
    expect(layout()).toEqual({
      tops: ['0px', '56px', '128px'],
      heights: ['56px', '72px', '56px'],
      sizer: '184px',
    });
    draw('Gallery a', 89.5);
    expect(layout()).toEqual({
      tops: ['0px', '90px', '162px'],
      heights: ['90px', '72px', '56px'],
      sizer: '218px',
    });
    draw('Gallery a', 38);
    expect(layout()).toEqual({
      tops: ['0px', '56px', '128px'],
      heights: ['56px', '72px', '56px'],
      sizer: '184px',
    });
  });

  test('the rows built at a scroll offset follow the heights measured above it', async () => {
    serve(Array.from({ length: 100 }, (_, i) => gallery(String(i))));
    renderManage();
    await settle();
    for (const i of [0, 1, 2]) draw(`Gallery ${i}`, 156);
    await scrollTo(1000);
    // Three rows of 156 px, then rows of 56 px: 1000 − 200 px lies in row 8.
    expect(
      screen
        .queryAllByRole('button', { name: /^View selections: / })[0]!
        .getAttribute('aria-label'),
    ).toBe(rowLabel('Gallery 8'));
  });
  describe('the row at the top of the viewport', () => {
    // The row crossing the box's top edge and how far above that edge it starts.
    const topRow = () => {
      const scrollTop = listBox().scrollTop;
      const row = [...document.querySelectorAll<HTMLElement>('.gallery-row')].find(
        (row) =>
          parseFloat(row.style.top) <= scrollTop &&
          scrollTop < parseFloat(row.style.top) + parseFloat(row.style.height),
      )!;
      return {
        name: row.querySelector('strong')!.textContent,
        onScreen: parseFloat(row.style.top) - scrollTop,
      };
    };
    const hundredRows = async () => {
      serve(Array.from({ length: 100 }, (_, i) => gallery(String(i))));
      renderManage();
      await settle();
      // Rows of 56 px: row 18 starts at 1008 px, 12 px above the box's top edge.
      await scrollTo(1020);
      expect(topRow()).toEqual({ name: 'Gallery 18', onScreen: -12 });
    };

    test.each([
      ['the row just above it grows', 'Gallery 17', 100, 1064],
      ['a row further above grows', 'Gallery 14', 156, 1120],
      ['it grows itself', 'Gallery 18', 100, 1020],
      ['a row below it grows', 'Gallery 20', 100, 1020],
    ])('stays where it is on screen when %s', async (_, name, height, scrollTop) => {
      await hundredRows();
      draw(name, height);
      expect(topRow()).toEqual({ name: 'Gallery 18', onScreen: -12 });
      expect(listBox().scrollTop).toBe(scrollTop);
    });

    test('stays where it is on screen when a grown row above it shrinks again', async () => {
      await hundredRows();
      draw('Gallery 17', 130);
      draw('Gallery 16', 70);
      expect(listBox().scrollTop).toBe(1020 + 74 + 14);
      draw('Gallery 17', 38);
      expect(topRow()).toEqual({ name: 'Gallery 18', onScreen: -12 });
      expect(listBox().scrollTop).toBe(1020 + 14);
    });
  });
});

describe('two rows of one id', () => {
  // The service listed one id twice: each row keeps its own open mark and its own "Deleting…".
  const twins = [
    gallery('g', { name: 'First' }),
    gallery('g', { name: 'Second' }),
    gallery('h', { name: 'Other' }),
  ];
  const marks = () =>
    [...document.querySelectorAll('.gallery-row')].map((row) => ({
      name: row.querySelector('strong')!.textContent,
      open:
        row.classList.contains('active') &&
        row.querySelector('.gallery-active-hint')?.textContent === 'Shown below',
      button: row.querySelector('button')!.textContent,
    }));

  test('opening the second marks only it, also through a filter and a reload', async () => {
    serve(twins);
    renderManage();
    await settle();
    await userEvent.click(screen.getByRole('button', { name: rowLabel('Second') }));
    await settle();
    const second = [
      { name: 'First', open: false, button: 'Delete' },
      { name: 'Second', open: true, button: 'Delete' },
      { name: 'Other', open: false, button: 'Delete' },
    ];
    expect(marks()).toEqual(second);
    fireEvent.change(screen.getByPlaceholderText('Filter by name or reference…'), {
      target: { value: 'sec' },
    });
    expect(marks()).toEqual([second[1]]);
    fireEvent.change(screen.getByPlaceholderText('Filter by name or reference…'), {
      target: { value: '' },
    });
    serve(twins.map((row) => ({ ...row })));
    await userEvent.click(refresh());
    await settle();
    expect(marks()).toEqual(second);
  });

  test('deleting the first shows "Deleting…" on it alone', async () => {
    serve(twins);
    renderManage();
    await settle();
    const deletion = deferred();
    shell.on('delete_gallery', () => deletion.promise);
    await userEvent.click(
      within(screen.getByRole('button', { name: rowLabel('First') })).getByRole('button', {
        name: 'Delete',
      }),
    );
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    expect(marks()).toEqual([
      { name: 'First', open: false, button: 'Deleting…' },
      { name: 'Second', open: false, button: 'Delete' },
      { name: 'Other', open: false, button: 'Delete' },
    ]);
    expect(shell.callsOf('delete_gallery').map((c) => c.args.galleryId)).toEqual(['g']);
  });
});

describe('deleting', () => {
  test('confirmed: "Deleting…" until the reloaded list drops the row', async () => {
    serve([gallery('a'), gallery('b')]);
    const { control } = renderManage();
    await settle();
    const deletion = deferred();
    shell.on('delete_gallery', () => deletion.promise);
    const reload = deferred<GallerySummary[]>();
    await userEvent.click(
      within(screen.getByRole('button', { name: rowLabel('Gallery b') })).getByRole('button', {
        name: 'Delete',
      }),
    );
    expect(
      screen.getByText(`Permanently delete gallery "${isolated('Gallery b')}"`, { exact: false }),
    ).toBeTruthy();
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    expect(screen.queryByText('Delete this gallery?')).toBeNull();
    expect(shell.callsOf('delete_gallery').map((c) => c.args)).toEqual([
      { serverUrl: expect.any(String) as unknown, galleryId: 'b', apiKey: 'key-1' },
    ]);
    const button = () =>
      within(screen.getByRole('button', { name: rowLabel('Gallery b') })).getByRole('button', {
        name: /Delet/,
      });
    expect([button().textContent, (button() as HTMLButtonElement).disabled]).toEqual([
      'Deleting…',
      true,
    ]);
    shell.on('list_galleries', () => reload.promise);
    deletion.resolve(null);
    await settle();
    expect(button().textContent).toBe('Deleting…');
    expect(control.deleted).toEqual(['b']);
    reload.resolve([gallery('a')]);
    await settle();
    expect(rowNames()).toEqual(['Gallery a']);
  });

  test.each([
    ['Cancel', async () => userEvent.click(screen.getByRole('button', { name: 'Cancel' }))],
    ['Escape', async () => userEvent.keyboard('{Escape}')],
    ['the dimmed layer', async () => userEvent.click(document.querySelector('.modal-overlay')!)],
  ])('%s closes the confirmation without deleting', async (_, dismiss) => {
    serve([gallery('a')]);
    renderManage();
    await settle();
    await userEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await userEvent.click(screen.getByText(/Permanently delete/)); // inside the box: stays open
    expect(screen.getByText('Delete this gallery?')).toBeTruthy();
    await dismiss();
    expect(screen.queryByText('Delete this gallery?')).toBeNull();
    expect(shell.callsOf('delete_gallery')).toEqual([]);
  });

  test('a failed deletion keeps the row and shows the error, without reloading', async () => {
    serve([gallery('a')]);
    renderManage();
    await settle();
    shell.on('delete_gallery', () => {
      throw new Refusal({ code: 'galleryDeleteFailed', detail: 'HTTP 500' });
    });
    await userEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    await settle();
    expect(
      screen.getByText(`Could not delete the gallery (${isolated('HTTP 500')})`).className,
    ).toBe('error');
    expect(rowNames()).toEqual(['Gallery a']);
    expect(screen.getByRole('button', { name: 'Delete' })).toHaveProperty('disabled', false);
    expect(shell.callsOf('list_galleries')).toHaveLength(1);
  });

  test('a deletion followed by a failed load leaves the row listed under the load error', async () => {
    serve([gallery('a')]);
    renderManage();
    await settle();
    shell.on('delete_gallery', () => null);
    shell.on('list_galleries', () => {
      throw new Refusal({ code: 'unauthorized' });
    });
    await userEvent.click(screen.getByRole('button', { name: 'Delete' }));
    await userEvent.click(screen.getAllByRole('button', { name: 'Delete' }).at(-1)!);
    await settle();
    expect(screen.getByText('Invalid or missing API key')).toBeTruthy();
    expect(rowNames()).toEqual(['Gallery a']);
    expect(screen.getByRole('button', { name: 'Delete' })).toHaveProperty('disabled', false);
  });
});
