import { useCallback, useEffect, useRef, useState } from 'react';
import { openDialog } from '../shell';
import { commands } from '../shell/contract';
import type { ApiKey } from '../storage/useApiKey';
import { parentFolder } from '../storage/lastFolders';
import { dropStale } from '../tasks/dropStale';
import { useSettled } from '../tasks/useSettled';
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

interface SettingsDeps {
  /** Whether the dialog is shown; the frame holds it, as anything may open Settings. */
  open: boolean;
  onClose(): void;
  apiKey: ApiKey;
  /** The folder the studio logo dialog opens at, or null. */
  logoFolder: string | null;
  rememberLogoFolder(folder: string): void;
}

export interface SettingsDialogModel {
  state: SettingsState;
  close(): void;
  toggleKeyShown(): void;
  typeEmail(text: string): void;
  saveEmail(): void;
  changeLanguage(code: string): void;
  pickLogo(): void;
  uploadLogo(): void;
  removeLogo(): void;
}

/**
 * The Settings dialog's state, kept for the page's whole life, and its actions. The account is
 * asked at each opening and again once the key has settled after typing; only the answer to
 * the latest request, for the key still in place and the opening still shown, is applied.
 */
export function useSettingsDialog({ open, onClose, apiKey, logoFolder, rememberLogoFolder }: SettingsDeps): SettingsDialogModel {
  const [state, setState] = useState<SettingsState>(initialSettings);
  // Bumped at each opening and each closing: an answer of an earlier one is stale.
  const opening = useRef(0);
  const accountRequest = useRef(0);
  const languageChanges = useRef<LanguageChange[]>([]);
  const currentKey = apiKey.current;

  const askAccount = useCallback((key: string) => {
    if (key === '') return;
    const request = ++accountRequest.current;
    const asked = opening.current;
    const stillCurrent = () => opening.current === asked && accountRequest.current === request && currentKey() === key;
    dropStale(commands.getAccountSettings({ apiKey: key }), stillCurrent)
      .then(
        (account) => setState((s) => withAccount(s, account)),
        (error: unknown) => setState((s) => ({ ...s, emailError: { error } })),
      );
  }, [currentKey]);

  useSettled(apiKey.key, (key) => {
    if (open) askAccount(key);
  });

  // Each opening asks at once: the account first, then the languages. A closing makes every
  // answer of that opening stale.
  useEffect(() => {
    const asked = ++opening.current;
    if (!open) return;
    askAccount(currentKey());
    dropStale(commands.listLanguages(), () => opening.current === asked)
      .then((languages) => setState((s) => ({ ...s, languages })), () => {});
  }, [open, askAccount, currentKey]);

  const close = useCallback(() => {
    setState(closed);
    onClose();
  }, [onClose]);

  const key = apiKey.key;
  const args = { apiKey: key };

  return {
    state,
    close,
    toggleKeyShown: () => setState((s) => ({ ...s, keyShown: !s.keyShown })),
    typeEmail: (text) => setState((s) => withEmailTyped(s, text)),
    saveEmail() {
      if (!canSaveEmail(state, key)) return;
      setState((s) => ({ ...s, emailStatus: 'running', emailError: null }));
      commands.updateNotificationEmail({ ...args, notificationEmail: state.notificationEmail })
        .then(
          (saved) => setState((s) => withEmailSaved(s, saved)),
          (error: unknown) => setState((s) => ({ ...s, emailStatus: 'done', emailError: { error } })),
        );
    },
    changeLanguage(code) {
      const change: LanguageChange = { before: state.language, status: 'running' };
      const changes = languageChanges.current;
      changes.push(change);
      setState((s) => ({ ...s, language: code, languageError: null }));
      commands.updateLanguage({ ...args, language: code }).then(
        () => {
          change.status = 'succeeded';
        },
        (error: unknown) => {
          change.status = 'failed';
          const undo = undoAfterFailure(changes, changes.indexOf(change));
          if (undo !== null) setState((s) => ({ ...s, language: undo, languageError: { error } }));
        },
      );
    },
    pickLogo() {
      if (state.logoStatus === 'running') return;
      openDialog({ multiple: false, filters: [logoFilter], ...(logoFolder !== null && { defaultPath: logoFolder }) })
        .then((path) => {
          if (typeof path !== 'string') return;
          setState((s) => withLogoChosen(s, path));
          rememberLogoFolder(parentFolder(path));
        }, (error: unknown) => console.error('the logo dialog failed:', error));
    },
    uploadLogo() {
      if (!canUploadLogo(state, key) || state.chosenLogo === null) return;
      runLogoAction('upload', commands.uploadLogo({ ...args, logoPath: state.chosenLogo }));
    },
    removeLogo() {
      if (!canRemoveLogo(state, key)) return;
      runLogoAction('remove', commands.deleteAccountLogo(args));
    },
  };

  function runLogoAction(action: SettingsState['logoAction'], call: Promise<unknown>) {
    setState((s) => ({ ...s, logoAction: action, logoStatus: 'running', logoError: null }));
    call.then(
      () => setState((s) => ({ ...s, logoStatus: 'done' })),
      (error: unknown) => setState((s) => ({ ...s, logoStatus: 'done', logoError: { error } })),
    );
  }
}
