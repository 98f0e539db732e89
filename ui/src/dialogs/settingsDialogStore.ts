import type { SettledKey } from '../session/apiKeyStore';
import { openDialog } from '../shell';
import { commands, type AccountSettings } from '../shell/contract';
import { StateStore } from '../state/store';
import { parentFolder } from '../storage/lastFolders';
import type { LastFoldersStore } from '../storage/storedValueStores';
import { dropStale } from '../tasks/dropStale';
import { undoAfterFailure, type LanguageChange } from './languageChanges';
import {
  canRemoveLogo,
  canSaveEmail,
  canUploadLogo,
  closed,
  initialSettings,
  withAccount,
  withEmailSaved,
  withEmailTyped,
  withLogoChosen,
  type SettingsState,
} from './settingsModel';

export const logoFilter = { name: 'Logo', extensions: ['jpg', 'jpeg', 'png', 'webp'] };

export interface SettingsDialogState extends SettingsState {
  /** Whether the dialog is shown; the menu and both key notices open it. */
  open: boolean;
}

export interface SettingsDialogLinks {
  /** The key at this very moment, already trimmed. */
  currentKey(): string;
  /** The studio logo dialog opens at the last folder; a chosen file's folder is remembered. */
  lastFolders: LastFoldersStore;
}

/**
 * The Settings dialog, kept for the page's whole life. The account is asked at each opening
 * and, while open, with every key that settles (sharing the key's own account request); only
 * the answer to the latest request, for the key still in place and the opening still shown,
 * is applied.
 */
export class SettingsDialogStore extends StateStore<SettingsDialogState> {
  // Bumped at each opening and each closing: an answer of an earlier one is stale.
  private opening = 0;
  private accountRequest = 0;
  private readonly languageChanges: LanguageChange[] = [];

  constructor(private readonly links: SettingsDialogLinks) {
    super({ ...initialSettings, open: false });
  }

  private update(change: (state: SettingsState) => SettingsState): void {
    const state = this.snapshot();
    this.set({ ...change(state), open: state.open });
  }

  /** Each opening asks at once: the account first, then the languages. */
  readonly show = () => {
    if (this.snapshot().open) return;
    const opening = ++this.opening;
    this.patch({ open: true });
    const key = this.links.currentKey();
    if (key !== '') this.followAccount(key, commands.getAccountSettings({ apiKey: key }));
    dropStale(commands.listLanguages(), () => this.opening === opening).then(
      (languages) => this.patch({ languages }),
      () => {},
    );
  };

  /** Closing hides the key again and makes every answer of that opening stale. */
  readonly close = () => {
    this.opening += 1;
    this.set({ ...closed(this.snapshot()), open: false });
  };

  readonly keySettled = ({ key, account }: SettledKey) => {
    if (this.snapshot().open) this.followAccount(key, account);
  };

  private followAccount(key: string, account: Promise<AccountSettings>): void {
    const request = ++this.accountRequest;
    const asked = this.opening;
    const stillCurrent = () =>
      this.opening === asked && this.accountRequest === request && this.links.currentKey() === key;
    dropStale(account, stillCurrent).then(
      (answer) => this.update((state) => withAccount(state, answer)),
      (error: unknown) => this.patch({ emailError: { error } }),
    );
  }

  readonly toggleKeyShown = () => this.patch({ keyShown: !this.snapshot().keyShown });
  readonly typeEmail = (text: string) => this.update((state) => withEmailTyped(state, text));

  readonly saveEmail = async () => {
    const apiKey = this.links.currentKey();
    const { notificationEmail } = this.snapshot();
    if (!canSaveEmail(this.snapshot(), apiKey)) return;
    this.patch({ emailStatus: 'running', emailError: null });
    try {
      const saved = await commands.updateNotificationEmail({ apiKey, notificationEmail });
      this.update((state) => withEmailSaved(state, saved));
    } catch (error) {
      this.patch({ emailStatus: 'done', emailError: { error } });
    }
  };

  /** A failure puts back what the select showed before, unless a later change decides. */
  readonly changeLanguage = async (language: string) => {
    const change: LanguageChange = { before: this.snapshot().language, status: 'running' };
    const changes = this.languageChanges;
    changes.push(change);
    this.patch({ language, languageError: null });
    try {
      await commands.updateLanguage({ apiKey: this.links.currentKey(), language });
      change.status = 'succeeded';
    } catch (error) {
      change.status = 'failed';
      const undo = undoAfterFailure(changes, changes.indexOf(change));
      if (undo !== null) this.patch({ language: undo, languageError: { error } });
    }
  };

  readonly pickLogo = async () => {
    if (this.snapshot().logoStatus === 'running') return;
    const { lastFolders } = this.links;
    const folder = lastFolders.snapshot().accountLogo;
    let path: string | null;
    try {
      path = await openDialog({
        multiple: false,
        filters: [logoFilter],
        ...(folder !== null && { defaultPath: folder }),
      });
    } catch (error) {
      console.error('the logo dialog failed:', error);
      return;
    }
    if (typeof path !== 'string') return;
    this.update((state) => withLogoChosen(state, path));
    lastFolders.remember('accountLogo', parentFolder(path));
  };

  readonly uploadLogo = async () => {
    const apiKey = this.links.currentKey();
    const { chosenLogo } = this.snapshot();
    if (!canUploadLogo(this.snapshot(), apiKey) || chosenLogo === null) return;
    await this.runLogoAction('upload', () => commands.uploadLogo({ apiKey, logoPath: chosenLogo }));
  };

  readonly removeLogo = async () => {
    const apiKey = this.links.currentKey();
    if (!canRemoveLogo(this.snapshot(), apiKey)) return;
    await this.runLogoAction('remove', () => commands.deleteAccountLogo({ apiKey }));
  };

  private async runLogoAction(
    action: SettingsState['logoAction'],
    call: () => Promise<unknown>,
  ): Promise<void> {
    this.patch({ logoAction: action, logoStatus: 'running', logoError: null });
    try {
      await call();
      this.patch({ logoStatus: 'done' });
    } catch (error) {
      this.patch({ logoStatus: 'done', logoError: { error } });
    }
  }
}
