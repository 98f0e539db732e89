import { act, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { installShellStub, deferred, type ShellStub } from './support/shellStub';

const order: string[] = [];

vi.mock('../../ui/src/i18n', async (original) => {
  const actual = await original<typeof import('../../ui/src/i18n')>();
  return {
    ...actual,
    startI18n: vi.fn(() => {
      order.push('catalogue and language');
      actual.startI18n();
    }),
  };
});

const { startPage } = await import('../../ui/src/startPage');

let shell: ShellStub;
let root: HTMLElement;

beforeEach(() => {
  order.length = 0;
  localStorage.clear();
  shell = installShellStub();
  shell.on('get_account_settings', () => ({}));
  shell.on('plugin:app|version', () => '1.3.0');
  root = document.createElement('div');
  document.body.append(root);
});
afterEach(() => {
  shell.uninstall();
  root.remove();
  vi.useRealTimers();
});

const rightClick = (target: Element) => {
  const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
  target.dispatchEvent(event);
  return event.defaultPrevented;
};

describe('start of the page', () => {
  test('catalogue, then the stored key, then no context menu, then the first draw', async () => {
    const stored = deferred<string>();
    shell.on('read_api_key', () => {
      order.push('stored key read');
      return stored.promise;
    });
    const started = startPage(root);
    await vi.waitFor(() => expect(order).toEqual(['catalogue and language', 'stored key read']));
    expect(root.childElementCount).toBe(0);
    expect(rightClick(root)).toBe(false);

    await act(async () => {
      stored.resolve('k-1');
      await started;
    });
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Varaza');
    // The stored key is in place from the first draw: no notice asks for one.
    expect(screen.queryByText(/Enter your API key/)).toBeNull();
    const field = document.createElement('input');
    root.append(field);
    expect(rightClick(field)).toBe(true);
    expect(rightClick(document.body)).toBe(true);
  });

  test('in French the document keeps its language attribute and the header its name', async () => {
    document.documentElement.lang = 'en';
    localStorage.setItem('varaza:lang', 'fr');
    shell.on('read_api_key', () => null);
    await act(() => startPage(root));
    expect(
      screen.getByText('Filigrane en lot, sans jamais toucher aux fichiers originaux.'),
    ).toBeTruthy();
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Varaza');
    expect(document.documentElement.lang).toBe('en');
  });

  test('a secret store that does not answer within a second: the page starts without a key', async () => {
    vi.useFakeTimers();
    shell.on('read_api_key', () => new Promise(() => {}));
    const started = startPage(root);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(1000);
      await started;
    });
    expect(
      screen.getByText(
        'Enter your API key in Settings to publish galleries and manage your account.',
      ),
    ).toBeTruthy();
  });
});
