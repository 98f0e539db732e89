import { Modal } from '../frame/Modal';
import { ProgressRow } from '../frame/ProgressRow';
import { ErrorLine } from '../frame/ErrorLine';
import { PathText } from '../frame/PathText';
import { translate } from '../i18n';
import { ActionMessage } from './ActionMessage';
import {
  actionMessage,
  canRemoveLogo,
  canSaveEmail,
  canUploadLogo,
  languageChoices,
  photoUsage,
} from './settingsModel';
import type { SettingsDialogModel } from './useSettingsDialog';

interface SettingsDialogProps {
  dialog: SettingsDialogModel;
}

/** The API key and the account's settings on the service. Drawn only while open. */
export function SettingsDialog({ dialog }: SettingsDialogProps) {
  const { state, key } = dialog;
  const usage = photoUsage(state);
  const toggleLabel = translate(state.keyShown ? 'settings.hideApiKey' : 'settings.showApiKey');
  const logoRunning = state.logoStatus === 'running';

  return (
    <Modal
      className="settings-modal"
      onDismiss={dialog.close}
      closeLabel={translate('settings.close')}
      closeOnEscape
    >
      <h2>{translate('settings.title')}</h2>

      <div className="field">
        <label htmlFor="settings-api-key">{translate('settings.apiKey')}</label>
        <div className="input-with-toggle">
          <input
            id="settings-api-key"
            className="text-input"
            type={state.keyShown ? 'text' : 'password'}
            value={dialog.fieldText}
            onChange={(event) => dialog.changeKey(event.target.value)}
            autoComplete="off"
            spellCheck={false}
          />
          <button type="button" aria-label={toggleLabel} onClick={dialog.toggleKeyShown}>
            {toggleLabel}
          </button>
        </div>
      </div>

      {usage && (
        <div className="field">
          <span>{translate('settings.photoUsage')}</span>
          <ProgressRow progress={usage} />
        </div>
      )}

      <div className="field">
        <label htmlFor="settings-notification-email">
          {translate('settings.notificationEmail')}
        </label>
        <input
          id="settings-notification-email"
          className="text-input"
          type="email"
          value={state.notificationEmail}
          onChange={(event) => dialog.typeEmail(event.target.value)}
        />
        <p className="hint">
          {translate('settings.notificationEmailHint', { email: state.accountEmail ?? '' })}
        </p>
        <div className="row">
          <button type="button" onClick={dialog.saveEmail} disabled={!canSaveEmail(state, key)}>
            {translate(
              state.emailStatus === 'running'
                ? 'settings.savingNotificationEmail'
                : 'settings.saveNotificationEmail',
            )}
          </button>
        </div>
        <ActionMessage
          message={actionMessage(state.emailStatus, state.emailError)}
          success={translate('settings.notificationEmailSaved')}
        />
      </div>

      <div className="field">
        <label htmlFor="settings-language">{translate('settings.language')}</label>
        <select
          id="settings-language"
          className="text-input"
          value={state.language}
          disabled={state.languages.length === 0}
          onChange={(event) => dialog.changeLanguage(event.target.value)}
        >
          {languageChoices(state.languages, state.language).map((choice) => (
            <option key={choice.code} value={choice.code} disabled={choice.unlisted}>
              {choice.label}
            </option>
          ))}
        </select>
        <ErrorLine shown={state.languageError !== null} error={state.languageError?.error} />
      </div>

      <div className="field">
        <div className="label-with-badge">
          <span>{translate('settings.logo')}</span>
        </div>
        <p className="hint">{translate('settings.logoHint')}</p>
        <div className="row">
          <button type="button" onClick={dialog.pickLogo} disabled={logoRunning}>
            {translate('settings.pickLogo')}
          </button>
          <PathText>{state.chosenLogo ?? translate('settings.noLogoChosen')}</PathText>
        </div>
        <div className="row">
          <button type="button" onClick={dialog.uploadLogo} disabled={!canUploadLogo(state, key)}>
            {translate(
              logoRunning && state.logoAction === 'upload'
                ? 'settings.uploadingLogo'
                : 'settings.uploadLogo',
            )}
          </button>
          <button type="button" onClick={dialog.removeLogo} disabled={!canRemoveLogo(state, key)}>
            {translate(
              logoRunning && state.logoAction === 'remove'
                ? 'settings.removingLogo'
                : 'settings.removeLogo',
            )}
          </button>
        </div>
        <ActionMessage
          message={actionMessage(state.logoStatus, state.logoError)}
          success={translate(
            state.logoAction === 'upload' ? 'settings.logoUploaded' : 'settings.logoRemoved',
          )}
        />
      </div>
    </Modal>
  );
}
