import type { ApiKeyStore } from '../session/apiKeyStore';
import { useStore } from '../state/store';
import type { SettingsDialogStore } from './settingsDialogStore';

/** The Settings dialog as it draws: its state, the key field and its actions. */
export function useSettingsDialog(dialog: SettingsDialogStore, apiKey: ApiKeyStore) {
  const state = useStore(dialog);
  const { fieldText, key } = useStore(apiKey);
  return {
    state,
    /** The key field's text as typed, and the key the buttons are judged by. */
    fieldText,
    key,
    changeKey: apiKey.change,
    close: dialog.close,
    toggleKeyShown: dialog.toggleKeyShown,
    typeEmail: dialog.typeEmail,
    saveEmail: () => void dialog.saveEmail(),
    changeLanguage: (code: string) => void dialog.changeLanguage(code),
    pickLogo: () => void dialog.pickLogo(),
    uploadLogo: () => void dialog.uploadLogo(),
    removeLogo: () => void dialog.removeLogo(),
  };
}

export type SettingsDialogModel = ReturnType<typeof useSettingsDialog>;
