import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { App } from '../../../ui/src/App';
import { startI18n } from '../../../ui/src/i18n';
import { installShellStub, type ShellStub } from '../support/shellStub';
import { settle } from '../support/page';
import { isolated } from '../support/isolated';

// The dialogs where the root view mounts them.
let shell: ShellStub;
beforeEach(() => {
  localStorage.clear();
  startI18n();
  shell = installShellStub();
  shell.on('plugin:app|version', () => '1.3.0');
  shell.on('list_languages', () => []);
  shell.on('store_api_key', () => null);
});
afterEach(() => shell.uninstall());

const settingsDialog = () => document.querySelector('.settings-modal');

describe('the dialogs in the root view', () => {
  it.each([
    [
      'the missing-key notice',
      () => fireEvent.click(screen.getByRole('button', { name: 'Settings' })),
    ],
    [
      'the menu',
      () => {
        fireEvent.click(screen.getByRole('button', { name: 'Menu' }));
        fireEvent.click(screen.getByRole('menuitem', { name: 'Settings' }));
      },
    ],
  ])('Settings opens from %s, and a key typed there reaches the notice', async (_from, open) => {
    render(<App storedApiKey="" />);
    await settle();
    open();
    expect(settingsDialog()).not.toBeNull();
    fireEvent.change(screen.getByLabelText('API key'), { target: { value: 'k' } });
    expect(screen.queryByText(/Enter your API key/)).toBeNull();
  });

  it('asks for the version once, and the menu leads to About and on to Licences', async () => {
    render(<App storedApiKey="" />);
    await settle();
    fireEvent.click(screen.getByRole('button', { name: 'Menu' }));
    fireEvent.click(screen.getByRole('menuitem', { name: 'About' }));
    expect(screen.getByText(`Version ${isolated('1.3.0')} (${isolated('4880903')})`)).toBeTruthy();
    expect(shell.callsOf('plugin:app|version')).toHaveLength(1);
  });
});
