import { act, fireEvent, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SettingsDialog } from '../../../ui/src/dialogs/SettingsDialog';
import { startI18n } from '../../../ui/src/i18n';
import { usePageSettingsDialog } from '../../../ui/src/page/usePage';
import type { PageStores } from '../../../ui/src/page/pageStores';
import { renderPagePart, settle, type PagePartProps } from '../support/page';
import { deferred, installShellStub, Refusal, type ShellStub } from '../support/shellStub';
import { isolated } from '../support/isolated';

const account = (over: Partial<Record<string, unknown>> = {}) => ({
  email: 'ana@studio.example',
  notificationEmail: 'proofs@studio.example',
  language: 'fr',
  totalPhotoLimit: 100,
  totalPhotosUsed: 42,
  ...over,
});
const languages = [
  { code: 'en', label: 'English' },
  { code: 'fr', label: 'Français' },
  { code: 'es', label: 'Español' },
];
const refused = { code: 'unauthorized' };

// The dialog as the root view holds it, opened as the menu and the notices open it.
function SettingsPart({ stores }: PagePartProps) {
  const settingsDialog = usePageSettingsDialog(stores);
  return (
    <>
      <button type="button" onClick={stores.settingsDialog.show}>
        open settings
      </button>
      {settingsDialog.state.open && <SettingsDialog dialog={settingsDialog} />}
    </>
  );
}

let shell: ShellStub;
let page: PageStores | undefined;
beforeEach(() => {
  localStorage.clear();
  startI18n();
  shell = installShellStub();
  shell.on('store_api_key', () => null);
  shell.on('list_languages', () => languages);
  shell.on('get_account_settings', () => account());
});
afterEach(() => {
  shell.uninstall();
  vi.useRealTimers();
});

// The dialog opened right after the page's start, with the stored key's settle called off:
// these tests follow the dialog's own requests (the settle's, shared with an open dialog, is
// followed in pageStores.test).
async function openSettings(storedKey = 'key-1') {
  const view = renderPagePart(storedKey, SettingsPart, (stores) => (page = stores));
  page?.apiKey.stop();
  fireEvent.click(screen.getByText('open settings'));
  await settle();
  return view;
}
const close = () => fireEvent.click(screen.getByRole('button', { name: 'Close' }));
const reopen = async () => {
  fireEvent.click(screen.getByText('open settings'));
  await settle();
};
const keyField = () => screen.getByLabelText<HTMLInputElement>('API key');
const emailField = () => screen.getByLabelText<HTMLInputElement>('Notification email');
const languageSelect = () => screen.getByLabelText<HTMLSelectElement>('Notification language');
const button = (name: string) => screen.getByRole<HTMLButtonElement>('button', { name });
const accountCalls = () => shell.callsOf('get_account_settings').map((call) => call.args.apiKey);

describe('opening', () => {
  it('asks the account, then the languages, and fills the dialog from the answers', async () => {
    await openSettings('  key-1 ');
    // The page's start has subscribed to the progress events and asked for the gallery list.
    const pageStart = ['store_api_key', 'plugin:event|listen', 'list_galleries'];
    expect(shell.calls.map((call) => call.cmd).filter((cmd) => !pageStart.includes(cmd))).toEqual([
      'get_account_settings',
      'list_languages',
    ]);
    expect(shell.callsOf('get_account_settings')[0]?.args).toEqual({
      serverUrl: expect.any(String) as unknown,
      apiKey: 'key-1',
    });
    expect(emailField().value).toBe('proofs@studio.example');
    expect(
      screen.getByText(`Defaults to ${isolated('ana@studio.example')}.`, { exact: false }),
    ).toBeTruthy();
    expect(languageSelect().value).toBe('fr');
    expect(screen.getByText('42/100')).toBeTruthy();
  });

  it('with no key asks no account, still loads the languages, and leaves the key actions off', async () => {
    await openSettings('');
    expect(accountCalls()).toEqual([]);
    expect(shell.callsOf('list_languages')).toHaveLength(1);
    expect(screen.queryByText('Photos used')).toBeNull();
    expect(screen.getByText(`Defaults to ${isolated('')}.`, { exact: false })).toBeTruthy();
    expect(languageSelect().disabled).toBe(false);
    for (const name of ['Save', 'Upload logo', 'Remove logo'])
      expect(button(name).disabled).toBe(true);
  });

  it('keeps the select disabled while no language list ever came', async () => {
    shell.on('list_languages', () => {
      throw new Refusal({ code: 'languagesFetchFailed', detail: 'HTTP 500' });
    });
    await openSettings();
    expect(languageSelect().disabled).toBe(true);
    expect(screen.queryByText(/languages/i)).toBeNull();
  });

  it.each([
    [null, null, null],
    [0, 5, { text: '5/0', max: '1' }],
    [100, 42, { text: '42/100', max: '100' }],
  ])('a photo limit of %s with %s used shows %j', async (limit, used, shown) => {
    shell.on('get_account_settings', () =>
      account({ totalPhotoLimit: limit, totalPhotosUsed: used ?? 0 }),
    );
    const { container } = await openSettings();
    const bar = container.querySelector('progress');
    if (shown === null) {
      expect(bar).toBeNull();
      expect(screen.queryByText('Photos used')).toBeNull();
    } else {
      expect(bar?.getAttribute('max')).toBe(shown.max);
      expect(screen.getByText(shown.text)).toBeTruthy();
    }
  });

  it('puts a failed account request in the e-mail block and keeps the fields', async () => {
    await openSettings();
    fireEvent.change(emailField(), { target: { value: 'typed@x.example' } });
    shell.on('get_account_settings', () => {
      throw new Refusal(refused);
    });
    close();
    await reopen();
    expect(document.querySelector('.error')?.textContent).toMatch(/API key/);
    expect(emailField().value).toBe('typed@x.example');
  });
});

describe('the API key field', () => {
  it('asks the account once the key has settled, with the key trimmed', async () => {
    await openSettings('');
    vi.useFakeTimers();
    for (const text of ['a', 'ab', 'abc '])
      fireEvent.change(keyField(), { target: { value: text } });
    act(() => {
      vi.advanceTimersByTime(399);
    });
    expect(accountCalls()).toEqual([]);
    act(() => {
      vi.advanceTimersByTime(1);
    });
    expect(accountCalls()).toEqual(['abc']);
  });

  it("fills the dialog (typed text included) from the last key's answer, dropping an earlier late one", async () => {
    const first = deferred();
    const second = deferred();
    const answers = [first, second];
    shell.on('get_account_settings', () => answers.shift()?.promise);
    await openSettings('key-1');
    vi.useFakeTimers();
    fireEvent.change(keyField(), { target: { value: 'key-2' } });
    act(() => {
      vi.advanceTimersByTime(400);
    });
    vi.useRealTimers();
    expect(accountCalls()).toEqual(['key-1', 'key-2']);
    fireEvent.change(emailField(), { target: { value: 'typed@x.example' } });
    second.resolve(account({ notificationEmail: 'second@x.example' }));
    await settle();
    first.resolve(account({ notificationEmail: 'first@x.example' }));
    await settle();
    expect(emailField().value).toBe('second@x.example');
  });

  it('drops a superseded failure whole', async () => {
    const first = deferred();
    shell.on('get_account_settings', () => first.promise);
    await openSettings('key-1');
    fireEvent.change(keyField(), { target: { value: 'key-2' } });
    first.reject(refused);
    await settle();
    expect(document.querySelector('.error')).toBeNull();
  });

  it('drops an answer that arrives after the dialog closed', async () => {
    const late = deferred();
    await openSettings();
    shell.on('get_account_settings', () => late.promise);
    close();
    await reopen();
    close();
    late.resolve(account({ notificationEmail: 'late@x.example' }));
    await settle();
    shell.on('get_account_settings', () => new Promise(() => {}));
    await reopen();
    expect(emailField().value).toBe('proofs@studio.example');
  });

  it('shows and hides the key, and hides it again when the dialog closes', async () => {
    await openSettings();
    expect(keyField().type).toBe('password');
    fireEvent.click(button('Show'));
    expect(keyField().type).toBe('text');
    expect(button('Hide').textContent).toBe('Hide');
    close();
    await reopen();
    expect(keyField().type).toBe('password');
  });
});

describe('short actions', () => {
  const actions = [
    {
      name: 'the e-mail save',
      command: 'update_notification_email',
      idle: 'Save',
      busy: 'Saving…',
      done: 'Notification email saved.',
      answer: { email: 'ana@studio.example', notificationEmail: 'new@x.example' },
      error: { code: 'invalidNotificationEmail' },
      prepare: () => fireEvent.change(emailField(), { target: { value: 'new@x.example' } }),
    },
    {
      name: 'the logo upload',
      command: 'upload_logo',
      idle: 'Upload logo',
      busy: 'Uploading…',
      done: 'Logo uploaded!',
      answer: null,
      error: { code: 'fileNameTooLong' },
      prepare: async () => {
        fireEvent.click(button('Choose a logo (JPEG, PNG, or WebP)'));
        await settle();
      },
    },
    {
      name: 'the logo removal',
      command: 'delete_account_logo',
      idle: 'Remove logo',
      busy: 'Removing…',
      done: 'Logo removed.',
      answer: null,
      error: { code: 'logoDeleteFailed', detail: 'HTTP 500' },
      prepare: () => {},
    },
  ];

  it.each(actions)(
    '$name goes idle, running, done, and shows its error after a failure',
    async (action) => {
      shell.on('plugin:dialog|open', () => '/home/ana/logos/studio.png');
      await openSettings(' key-1 ');
      await action.prepare();
      const pending = deferred();
      shell.on(action.command, () => pending.promise);
      expect(button(action.idle).disabled).toBe(false);
      fireEvent.click(button(action.idle));
      expect(button(action.busy).disabled).toBe(true);
      // The service commands get the key the page holds, never the field's blanks.
      expect(shell.callsOf(action.command)[0]?.args.apiKey).toBe('key-1');
      pending.resolve(action.answer);
      await settle();
      expect(screen.getByText(action.done)).toBeTruthy();
      expect(button(action.idle).disabled).toBe(false);

      shell.on(action.command, () => {
        throw new Refusal(action.error);
      });
      fireEvent.click(button(action.idle));
      await settle();
      expect(screen.queryByText(action.done)).toBeNull();
      expect(document.querySelector('.error')).not.toBeNull();
      expect(button(action.idle).disabled).toBe(false);
    },
  );

  it('saves the e-mail exactly as typed and takes the field back from the answer', async () => {
    shell.on('update_notification_email', () => ({
      email: 'ana@new.example',
      notificationEmail: 'saved@x.example',
    }));
    await openSettings();
    fireEvent.change(emailField(), { target: { value: 'Typed@X.Example' } });
    fireEvent.click(button('Save'));
    await settle();
    expect(shell.callsOf('update_notification_email')[0]?.args.notificationEmail).toBe(
      'Typed@X.Example',
    );
    expect(emailField().value).toBe('saved@x.example');
    expect(
      screen.getByText(`Defaults to ${isolated('ana@new.example')}.`, { exact: false }),
    ).toBeTruthy();
    fireEvent.change(emailField(), { target: { value: 'saved@x.example!' } });
    expect(screen.queryByText('Notification email saved.')).toBeNull();
  });
});

describe('the language select', () => {
  const options = () =>
    within(languageSelect())
      .getAllByRole('option')
      .map((option) => {
        const { textContent, selected, disabled } = option as HTMLOptionElement;
        return `${textContent}${selected ? ' (chosen)' : ''}${disabled ? ' (disabled)' : ''}`;
      });

  it.each([
    [
      'not listed: its code, chosen and disabled, before the list',
      'de',
      languages,
      ['de (chosen) (disabled)', 'English', 'Français', 'Español'],
    ],
    [
      'listed twice: one option, the first label',
      'fr',
      [...languages, { code: 'fr', label: 'French' }],
      ['English', 'Français (chosen)', 'Español'],
    ],
  ])("the account's language %s", async (_, language, listed, shown) => {
    shell.on('get_account_settings', () => account({ language }));
    shell.on('list_languages', () => listed);
    await openSettings();
    expect(options()).toEqual(shown);
    expect(languageSelect().value).toBe(language);
  });

  it('an unlisted language leaves the select once another is chosen, and comes back when that fails', async () => {
    shell.on('get_account_settings', () => account({ language: 'de' }));
    shell.on('update_language', () => {
      throw new Refusal({ code: 'languageUpdateFailed', detail: 'HTTP 500' });
    });
    await openSettings();
    fireEvent.change(languageSelect(), { target: { value: 'es' } });
    expect(options()).toEqual(['English', 'Français', 'Español (chosen)']);
    await settle();
    expect(options()).toEqual(['de (chosen) (disabled)', 'English', 'Français', 'Español']);
  });

  it('sends a new choice and undoes it with its error when it fails', async () => {
    shell.on('update_language', () => {
      throw new Refusal({ code: 'invalidLanguage' });
    });
    await openSettings();
    fireEvent.change(languageSelect(), { target: { value: 'es' } });
    expect(languageSelect().value).toBe('es');
    expect(shell.callsOf('update_language')[0]?.args).toMatchObject({
      language: 'es',
      apiKey: 'key-1',
    });
    await settle();
    expect(languageSelect().value).toBe('fr');
    expect(document.querySelector('.error')).not.toBeNull();
  });

  it.each([
    // [outcomes in the order they answer, what the select shows at the end]
    [['first fails', 'second succeeds'], 'es'],
    [['second succeeds', 'first fails'], 'es'],
    [['second fails', 'first fails'], 'fr'],
    [['first fails', 'second fails'], 'fr'],
    [['second fails', 'first succeeds'], 'en'],
  ])('two quick changes fr → en → es answering %j show %s', async (order, shown) => {
    const answers = [deferred(), deferred()];
    shell.on('update_language', (args) => answers[args.language === 'en' ? 0 : 1]?.promise);
    await openSettings();
    fireEvent.change(languageSelect(), { target: { value: 'en' } });
    fireEvent.change(languageSelect(), { target: { value: 'es' } });
    for (const step of order) {
      const answer = answers[step.startsWith('first') ? 0 : 1]!;
      if (step.endsWith('fails'))
        answer.reject({ code: 'languageUpdateFailed', detail: 'HTTP 500' });
      else answer.resolve({ language: 'x' });
      await settle();
    }
    expect(languageSelect().value).toBe(shown);
  });
});

describe('the studio logo', () => {
  it('opens the pick dialog at the last folder with the Logo filter, and remembers the new folder', async () => {
    localStorage.setItem('varaza:last-account-logo-dir', '/home/ana/old');
    shell.on('plugin:dialog|open', () => '/home/ana/logos/studio.png');
    await openSettings();
    fireEvent.click(button('Choose a logo (JPEG, PNG, or WebP)'));
    await settle();
    expect(shell.callsOf('plugin:dialog|open')[0]?.args.options).toEqual({
      multiple: false,
      filters: [{ name: 'Logo', extensions: ['jpg', 'jpeg', 'png', 'webp'] }],
      defaultPath: '/home/ana/old',
    });
    expect(screen.getByText('/home/ana/logos/studio.png')).toBeTruthy();
    expect(localStorage.getItem('varaza:last-account-logo-dir')).toBe('/home/ana/logos');
  });

  it('changes nothing when the pick dialog is cancelled', async () => {
    shell.on('plugin:dialog|open', () => null);
    await openSettings();
    fireEvent.click(button('Choose a logo (JPEG, PNG, or WebP)'));
    await settle();
    expect(screen.getByText('No logo chosen')).toBeTruthy();
    expect(button('Upload logo').disabled).toBe(true);
    expect(localStorage.getItem('varaza:last-account-logo-dir')).toBeNull();
  });

  it('keeps the chosen file and its message over a reopening; another pick clears the message', async () => {
    shell.on('plugin:dialog|open', () => '/home/ana/logos/studio.png');
    shell.on('upload_logo', () => null);
    await openSettings();
    fireEvent.click(button('Choose a logo (JPEG, PNG, or WebP)'));
    await settle();
    fireEvent.click(button('Upload logo'));
    await settle();
    close();
    await reopen();
    expect(screen.getByText('/home/ana/logos/studio.png')).toBeTruthy();
    expect(screen.getByText('Logo uploaded!')).toBeTruthy();
    shell.on('plugin:dialog|open', () => '/home/ana/other.webp');
    fireEvent.click(button('Choose a logo (JPEG, PNG, or WebP)'));
    await settle();
    expect(screen.queryByText('Logo uploaded!')).toBeNull();
  });
});

describe('closing', () => {
  it.each([
    ['the close cross', () => close()],
    ['a click on the overlay', () => fireEvent.click(document.querySelector('.modal-overlay')!)],
    ['Escape', () => fireEvent.keyDown(window, { key: 'Escape' })],
  ])('%s closes the dialog', async (_how, act) => {
    await openSettings();
    act();
    expect(screen.queryByText('Settings')).toBeNull();
  });

  it('stays open on a click inside the box', async () => {
    await openSettings();
    fireEvent.click(document.querySelector('.modal')!);
    expect(screen.getByRole('heading', { name: 'Settings' })).toBeTruthy();
  });
});
