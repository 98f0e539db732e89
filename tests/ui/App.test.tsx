import { act, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';
import { App } from '../../ui/src/App';
import { progressEvents } from '../../ui/src/shell/contract';
import { installShellStub, type ShellStub } from './support/shellStub';
import { settle } from './support/page';
import { isolated } from './support/isolated';

let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  shell = installShellStub();
  shell.on('get_account_settings', () => ({}));
  shell.on('plugin:app|version', () => '1.3.0');
});
afterEach(() => shell.uninstall());

describe('the frame', () => {
  test('header, menu button and tabs', async () => {
    render(<App storedApiKey="k" />);
    expect(screen.getByRole('main').className).toBe('container');
    expect(screen.getByRole('heading', { level: 1 }).textContent).toBe('Varaza');
    expect(
      screen.getByText('Batch watermarking, without ever touching your original files.').className,
    ).toBe('subtitle');

    const menu = screen.getByRole('button', { name: 'Menu' });
    expect(menu.getAttribute('aria-haspopup')).toBe('menu');
    expect(menu.getAttribute('aria-expanded')).toBe('false');
    expect(menu.querySelector('svg')!.getAttribute('aria-hidden')).toBe('true');
    expect(menu.querySelectorAll('svg rect')).toHaveLength(3);
    await userEvent.click(menu);
    expect(menu.getAttribute('aria-expanded')).toBe('true');

    const tabs = screen.getAllByRole('tab');
    expect(screen.getByRole('tablist').className).toBe('tabs');
    expect(tabs.map((t) => [t.textContent, t.className, t.getAttribute('aria-selected')])).toEqual([
      ['Create a gallery', 'tab active', 'true'],
      ['Manage galleries', 'tab', 'false'],
    ]);
    await userEvent.click(tabs[1]!);
    expect(tabs.map((t) => [t.className, t.getAttribute('aria-selected')])).toEqual([
      ['tab', 'false'],
      ['tab active', 'true'],
    ]);
  });

  test('without a key, the missing-key notice with its Settings button', () => {
    render(<App storedApiKey="" />);
    const notice = screen.getByText(
      'Enter your API key in Settings to publish galleries and manage your account.',
    );
    expect(notice.tagName).toBe('SPAN');
    expect(notice.parentElement!.className).toBe('notice');
    expect(screen.getByRole('button', { name: 'Settings' }).parentElement).toBe(
      notice.parentElement,
    );
  });
});

describe('right after the first draw', () => {
  test('the publish settings are written back and the three events subscribed, in order', async () => {
    render(<App storedApiKey="" />);
    await settle();
    expect(JSON.parse(localStorage.getItem('varaza:publish-settings')!)).toMatchObject({
      kind: 'text',
      opacity: 70,
    });
    expect(shell.listening).toEqual([
      progressEvents.publish,
      progressEvents.export,
      progressEvents.annotation,
    ]);
  });
});

describe('switching tabs', () => {
  test('discards nothing: a publish under way shows its bar and its whole log again', async () => {
    render(<App storedApiKey="k" />);
    await settle();
    act(() => {
      shell.emit(progressEvents.publish, { status: 'started', total: 2 });
      shell.emit(progressEvents.publish, {
        status: 'photoUploaded',
        fileName: 'a.jpg',
        index: 1,
        total: 2,
      });
    });
    const [create, manage] = screen.getAllByRole('tab');
    await userEvent.click(manage!);
    expect(screen.queryByText(`✓ ${isolated('a.jpg')}`)).toBeNull();
    act(() =>
      shell.emit(progressEvents.publish, {
        status: 'photoUploaded',
        fileName: 'b.jpg',
        index: 2,
        total: 2,
      }),
    );
    await userEvent.click(create!);
    const log = screen.getByText(`✓ ${isolated('a.jpg')}`).parentElement!;
    expect(log.className).toBe('log');
    expect(log.textContent).toBe(`✓ ${isolated('a.jpg')}✓ ${isolated('b.jpg')}`);
    expect(document.querySelector('.progress')!.textContent).toBe('2/2');
  });
});
